/*
 * Drives the soft alarm editor through its real widgets. Opening it lists the alarms and selects
 * the first one. Edits change only the editor's working copy and its grid, and a confirmed save
 * carries them to the shared alarm table and to userAlarms.cfg. The tests therefore compare three
 * places: the widgets, editor->work and services->alarm->softAlarms. Message boxes are answered
 * through nextAnswer, which must be set before the call that asks.
 */
#include "alarms/AlarmFixture.h"
#include "alarms/frmUserAlms.h"
#include "platform/files/TextFile.h"
#include "security/securityCls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using namespace alarmfix;

// Opens the editor on a small setup: two devices switched on, one switched off, one complete alarm
// and one whose tag has no name. The data must be in place before the editor is built, because the
// first test expects it on opening.
class EditorTest : public AlarmTest {
protected:
    void SetUp() override {
        AlarmTest::SetUp();
        device(0, 0, QStringLiteral("A"));
        device(1, 2, QStringLiteral("B"));
        device(2, 2, QStringLiteral("Off"));
        services->ctrlData->controllerOn[2] = false;
        tagName(0, 0, QStringLiteral("Zone 1"));
        tagName(0, 5, QStringLiteral("Humidity"));
        tagName(1, 0, QStringLiteral("Zone 1"));
        tagName(2, 0, QStringLiteral("Hidden"));
        commsCls& c = *services->comms;
        // Row 5 is tag 5 of device 0. Its scale of 0.01 gives the setpoint box two decimals, and
        // its limits give the range 0 to 100.
        c.tag(tagcol::ScaleFactor, 5) = 0.01;
        c.tag(tagcol::LowLimit, 5) = 0.0;
        c.tag(tagcol::HighLimit, 5) = 100.0;
        services->alarm->softAlarms[0] = SoftAlarm{1, 60, SoftAlarmType::High, 80, 2, QStringLiteral("B hot"), 2};
        // Row 500 was given no tag name, so the grid has to show it as unassigned.
        services->alarm->softAlarms[1] = SoftAlarm{0, 500, SoftAlarmType::Low, 0, 0, QString(), 0};
        QDir().mkpath(projectPath(QStringLiteral("Defaults")));
        editor = std::make_unique<frmUserAlms>();
        editor->show();
    }
    void TearDown() override {
        // The window goes first, so that it does not outlive the services the base fixture
        // provides.
        editor.reset();
        AlarmTest::TearDown();
    }
    QString cell(int row, int col) const { return editor->almSetGrid->item(row, col)->text(); }
    std::unique_ptr<frmUserAlms> editor;
};

TEST_F(EditorTest, OpeningListsTheAlarmsAndTheTagsOfSwitchedOnDevices) {
    // Device 2 is off, so its tag "Hidden" is left out and three names remain.
    ASSERT_EQ(editor->tagSelect->count(), 3);
    EXPECT_EQ(editor->tagSelect->itemText(0) + editor->tagSelect->itemText(1) + editor->tagSelect->itemText(2),
              QStringLiteral("Zone 1HumidityZone 1"));
    // The item data holds the tag's row in the table, 60 rows to a device, so tag 0 of device 1 is
    // row 60. The two entries named "Zone 1" can be told apart only by it.
    EXPECT_EQ(editor->tagSelect->itemData(2).toInt(), 60);
    EXPECT_EQ(editor->almSetGrid->rowCount(), 200);
    EXPECT_EQ(QStringList({cell(0, 0), cell(0, 1), cell(0, 2), cell(0, 3), cell(0, 4), cell(0, 5), cell(0, 6)}).join(QLatin1Char('|')),
              QStringLiteral("1|On|Zone 1|High Alarm|80|2|B hot"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("Tag name not assigned"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("Low Alarm"));
    EXPECT_EQ(editor->tagSelect->currentIndex(), 2);
    EXPECT_EQ(editor->almType->currentText(), QStringLiteral("High"));
    EXPECT_DOUBLE_EQ(editor->almSP->value(), 80);
}

TEST_F(EditorTest, EditsGoToTheWorkingCopyAndReachTheTableOnlyBySave) {
    editor->selectAlarm(1);
    editor->tagSelect->setCurrentIndex(1);  // Humidity: two decimals, 0 to 100
    EXPECT_EQ(editor->work[1].almArrayPos, 5);
    EXPECT_EQ(editor->almSP->decimals(), 2);
    EXPECT_EQ(cell(1, 2), QStringLiteral("Humidity"));
    editor->almType->setCurrentIndex(1);
    // The tag has to be chosen first: a spin box rounds to its decimals, and without the two from
    // Humidity 55.25 could not be held.
    editor->almSP->setValue(55.25);
    editor->almActiveChk->click();
    editor->almMessTxt->setFocus();
    QTest::keyClicks(editor->almMessTxt, QStringLiteral("Wet, very wet and too wet!"));
    QTest::keyClick(editor->almMessTxt, Qt::Key_Return);
    EXPECT_EQ(editor->work[1].almMess, QStringLiteral("Wet very wet and too wet!"));  // the comma never arrives; 25 characters
    // Return moves on to the setpoint. focusWidget() works even when the window is not the active
    // one.
    EXPECT_EQ(editor->focusWidget(), editor->almSP);
    EXPECT_EQ(services->alarm->softAlarms[1].almEnabled, 0);  // not saved yet

    nextAnswer = msg::No;
    editor->saveAlarms();
    EXPECT_EQ(services->alarm->softAlarms[1].almEnabled, 0);
    EXPECT_FALSE(QFile::exists(projectPath(QStringLiteral("Defaults/userAlarms.cfg"))));

    nextAnswer = msg::Yes;
    editor->saveAlarms();
    const SoftAlarm& a = services->alarm->softAlarms[1];
    EXPECT_EQ(a.almEnabled, 1);
    EXPECT_EQ(a.almType, 1);
    EXPECT_DOUBLE_EQ(a.almSP, 55.25);
    EXPECT_EQ(a.almTagIndex, 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("User alarm settings saved!"));
    const auto lines = textfile::readLines(projectPath(QStringLiteral("Defaults/userAlarms.cfg")));
    ASSERT_TRUE(lines);
    EXPECT_EQ((*lines)[1], QStringLiteral("1,5,1,55.25,0,Wet very wet and too wet!,1"));
}

TEST_F(EditorTest, AFailedSaveIsNotConfirmed) {
    QDir(projectPath(QStringLiteral("Defaults"))).removeRecursively();
    writeProjectFile(QStringLiteral("Defaults"), "a file");
    nextAnswer = msg::Yes;
    editor->saveAlarms();
    // The question itself is among the boxes, so all of them are searched for a false
    // confirmation.
    for (const msg::Request& r : boxes) EXPECT_NE(r.text, QStringLiteral("User alarm settings saved!"));
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("Error writing user alarm setu to file!")));
}

TEST_F(EditorTest, AnActiveAlarmCannotBeSwitchedOff) {
    // The first index is the alarm and the second its type, with 1 for high. Entry 0 is a high
    // alarm, so this marks it as active.
    services->alarm->alarmState[0][1] = true;
    editor->almActiveChk->click();
    EXPECT_TRUE(editor->almActiveChk->isChecked());
    EXPECT_EQ(editor->work[0].almEnabled, 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Current alarm is active in system and can not\r\nbe disabled until cleared."));
    services->alarm->alarmState[0][1] = false;
    editor->almActiveChk->click();
    EXPECT_EQ(editor->work[0].almEnabled, 0);
    EXPECT_EQ(cell(0, 1), QStringLiteral("Off"));
}

// Each refused edit must be undone in the widget as well as kept out of the working copy, or the
// screen would show values that are not in effect.
TEST_F(EditorTest, WithoutTheRightEditsGoBackSilently) {
    securityCls& sec = *services->security;
    sec.Enable21Cfr = true;
    sec.CurUserLevel = 1;
    sec.setRight(1, 89, false);
    editor->almType->setCurrentIndex(0);
    editor->almSP->setValue(12);
    editor->tagSelect->setCurrentIndex(0);
    EXPECT_EQ(editor->almType->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(editor->almSP->value(), 80);
    EXPECT_EQ(editor->tagSelect->currentIndex(), 2);
    EXPECT_EQ(editor->work[0].almType, 1);
    EXPECT_EQ(cell(0, 3), QStringLiteral("High Alarm"));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(EditorTest, ExportWritesTheGridUnderTheChosenName) {
    std::optional<QString> chosen = projectPath(QStringLiteral("setup.csv"));
    QString proposed;
    // The handler stands in for the file dialog. It refers to local variables, so it is removed
    // again before they go out of scope.
    CommonDialog::setHandler([&](const CommonDialog& d, bool) {
        proposed = d.fileName;
        return chosen;
    });
    editor->exportAlmFile();
    CommonDialog::setHandler({});
    EXPECT_EQ(proposed, QStringLiteral("Alarm Setup.csv"));
    const auto lines = textfile::readLines(projectPath(QStringLiteral("setup.csv")));
    ASSERT_TRUE(lines);
    // One heading line and 200 alarms. The cells are exported as the grid shows them, "High Alarm"
    // rather than the type number.
    ASSERT_EQ(lines->size(), 201);
    EXPECT_EQ((*lines)[1], QStringLiteral("1,On,Zone 1,High Alarm,80,2,B hot"));
}
