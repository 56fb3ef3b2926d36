// Software alarms whose tag row, as read from userAlarms.cfg, lies outside the tag table: the
// scan timer and the editor's slots go on, and say so as they always have.
#include "alarms/AlarmFixture.h"
#include "alarms/frmUserAlms.h"

#include <QDoubleSpinBox>
#include <QTableWidget>
#include <QTest>

using namespace alarmfix;

namespace {
// Before the table, one past it, and the largest row the file's field can hold.
const int16_t kBadRows[] = {-1, int16_t(kTagRows), 32767};
constexpr int kGood = 3;  // entry 3 watches row 21, inside the table

QByteArray userAlarmsFile() {
    QByteArray file;
    for (int i = 0; i < kSoftAlarms; ++i) {
        if (i < int(std::size(kBadRows)))
            file += "1," + QByteArray::number(kBadRows[i]) + ",0,5,1,Bad " + QByteArray::number(i) + ",0\r\n";
        else if (i == kGood)
            file += "1,21,0,5,1,Good,0\r\n";
        else
            file += "0,0,0,0,0,,0\r\n";
    }
    return file;
}

class TagRowsOutsideTest : public AlarmTest {
protected:
    void SetUp() override {
        AlarmTest::SetUp();
        device(0, 0, QStringLiteral("A"));
        tagName(0, 21, QStringLiteral("Zone 8"));
        writeProjectFile(QStringLiteral("Defaults/userAlarms.cfg"), userAlarmsFile());
        services->alarm->readUserAlarms();
        ASSERT_TRUE(boxes.isEmpty());
        ASSERT_EQ(services->alarm->softAlarms[2].almArrayPos, 32767);
    }
};
}  // namespace

TEST_F(TagRowsOutsideTest, TheScanTimerLogsEachBadEntryOnceAndStillRaisesTheGoodOne) {
    activeDevices({0});
    svc().comms->tag(tagcol::LiveValue, 21) = 2.0;  // below 5: the good entry is in alarm
    window->startScan();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rowTexts().isEmpty(); }, 5000));
    QTest::qWait(1700);  // one more scan: nothing new is logged for the same entries
    window->stopScan();
    EXPECT_EQ(rowTexts(), QStringList{QStringLiteral("Good- Soft Alarm")});
    const QStringList lines = errorLogLines();
    ASSERT_EQ(lines.size(), int(std::size(kBadRows)));
    for (const QString& l : lines)
        EXPECT_TRUE(l.endsWith(QStringLiteral(",Error 9 = Subscript out of range in function AlarmLog - updateSoftAlarms occurred.")))
            << l.toStdString();
}

TEST_F(TagRowsOutsideTest, TheEditorShowsTheBadEntriesAsUnassignedAndSelectsThem) {
    frmUserAlms editor;
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    for (int i = 0; i < int(std::size(kBadRows)); ++i) {
        SCOPED_TRACE(kBadRows[i]);
        EXPECT_EQ(editor.almSetGrid->item(i, 2)->text(), QStringLiteral("Tag name not assigned"));
        const QRect r = editor.almSetGrid->visualItemRect(editor.almSetGrid->item(i, 4));
        QTest::mouseClick(editor.almSetGrid->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_EQ(editor.selected, i);
        EXPECT_EQ(editor.almSP->decimals(), 0);  // no row to take a range from
        EXPECT_DOUBLE_EQ(editor.almSP->value(), 5);
    }
    EXPECT_EQ(editor.almSetGrid->item(kGood, 2)->text(), QStringLiteral("Zone 8"));
    EXPECT_TRUE(errorLogLines().isEmpty());
}
