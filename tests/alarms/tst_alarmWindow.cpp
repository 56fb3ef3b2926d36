/*
 * Tests the alarm window as a window: closing, coming back, export, print and opening the log
 * viewer. Toolbar clicks are made by button index, and a handler stands in for the file dialog.
 * Tests that put the window into a local QMdiArea must take it out again before they end.
 */
#include "alarms/AlarmFixture.h"

#include <QMdiArea>
#include <QTableWidget>

using namespace alarmfix;

TEST_F(AlarmTest, TheAlarmWindowNeverClosesAndComesBackForANewAlarm) {
    QMdiArea area;
    area.resize(1200, 900);
    area.addSubWindow(window);
    area.show();
    window->showNormal();
    // Closing is refused and minimises instead, so the window is still there to receive alarms.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isMinimized());
    EXPECT_FALSE(window->close());  // minimised: nothing at all
    EXPECT_TRUE(window->isMinimized());
    device(0, 10, QStringLiteral("L"));
    activeDevices({0});
    tick();
    EXPECT_FALSE(window->isMinimized());
    window->writeUserAlarmToGrid(QStringLiteral("System"), QStringLiteral("x"), QStringLiteral("Email"));
    // The area deletes its children when it goes out of scope; the window has to leave it first
    // because the fixture still holds it.
    area.removeSubWindow(window);
}

TEST_F(AlarmTest, ExportAndPrintOfAnEmptyGridSayWhy) {
    bool dialogShown = false;
    CommonDialog::setHandler([&](const CommonDialog&, bool) {
        dialogShown = true;
        return std::optional<QString>();
    });
    window->toolbarClick(4);
    window->toolbarClick(5);
    CommonDialog::setHandler({});
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].text, QStringLiteral("There are no alarms to export!"));
    EXPECT_EQ(boxes[1].text, QStringLiteral("There are no alarms to print!"));
    // The empty grid is noticed before a file name is asked for.
    EXPECT_FALSE(dialogShown);
}

TEST_F(AlarmTest, ExportWritesTheRowsUnderTheChosenName) {
    window->writeUserAlarmToGrid(QStringLiteral("System"), QStringLiteral("disk full"), QStringLiteral("DataLogging"));
    QString proposed;
    CommonDialog::setHandler([&](const CommonDialog& d, bool) {
        proposed = d.fileName;
        return std::optional<QString>(projectPath(QStringLiteral("out.csv")));
    });
    window->exportAlarmLog();
    CommonDialog::setHandler({});
    EXPECT_EQ(proposed, QStringLiteral("AlarmLog.csv"));
    QFile f(projectPath(QStringLiteral("out.csv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    // The text is split at LF, so each line keeps the CR of its CR LF ending.
    EXPECT_EQ(lines[0], QByteArray("Device Name,Alarm Description,Time Of Alarm,Alarm Type,Ack\r"));
    EXPECT_TRUE(lines[1].startsWith("System,disk full,"));
    EXPECT_TRUE(lines[1].endsWith(",System Alarm,NO\r"));
}

TEST_F(AlarmTest, TheViewerOpensFromTheToolbarOnce) {
    QMdiArea area;
    area.addSubWindow(window);
    window->toolbarClick(1);
    ASSERT_NE(window->viewer(), nullptr);
    AlmLogViewer* first = window->viewer();
    window->toolbarClick(1);
    // The second click must reuse the open viewer, not make another.
    EXPECT_EQ(window->viewer(), first);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Alarm Log Viewer"));
    area.removeSubWindow(window);
}
