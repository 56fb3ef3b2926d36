// The demo project's T-Series and Quillon SV devices in their windows: live values from the
// simulator and a downloaded profile in the simulated controllers' registers.
#include "DemoProfilerFixture.h"
#include "thumbnails/ClickLabel.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTreeWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QDoubleSpinBox>
#include <QTest>
#include <QToolButton>

TEST_F(DemoProfilers, BothFamiliesShowLiveValuesAndTakeADownloadedProfile) {
    ASSERT_EQ(sim->command(QStringLiteral("set 3 r133 4 0 0 0 0 300")), QStringLiteral("ok"));
    t = openTseriesProfiler(link);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->deviceList->currentText(), QStringLiteral("Climate 2"));
    t->profTab->setCurrentIndex(2);
    EXPECT_TRUE(waitFor([&] { return t->pRunGrid->item(4, 0)->text() == QLatin1String("30.0"); }, 3000));
    downloadTwoStages(*t, QStringLiteral("tSchedules"), QStringLiteral("Demo"));
    EXPECT_EQ(registers(3, 87, 15), (QVector<int>{9, 1, 0, 0, 0, 1, 3, 65136, 0, 0, 0, 0, 0, 1, 65136}))
        << "the last stage block stays in registers 92..101";

    sv = openSvProfiler(link);
    ASSERT_TRUE(sv);
    EXPECT_EQ(sv->deviceList->currentText(), QStringLiteral("Stability 3"));
    EXPECT_TRUE(waitFor([&] { return sv->pvLed[0]->text() == QLatin1String("25.0") && sv->spLed[1]->text() == QLatin1String("20.0"); }, 3000));
    downloadTwoStages(*sv, QStringLiteral("svSchedules"), QStringLiteral("Demo SV"));
    const QVector<int> header = registers(4, 101, 14);
    EXPECT_EQ(header.mid(0, 7), (QVector<int>{1, 0, 0, 0, 1, 0, 2}));
    EXPECT_EQ(header[7], 'D' | 'e' << 8) << "the file's name goes with the header";
    EXPECT_EQ(registers(4, 115, 28), (QVector<int>{0, 0, 555, 45, 0, 0, 0, 0, 1, 0, 65336, 0, 0, 0,  //
                                                  1, 3, 65336, 0, 0, 0, 0, 0, 1, 65336, 65336, 0, 0, 65336}));
}

// The detail view refreshes its event lamps every second on the same items that carry the user's
// ticks: the refresh never raises a box, and a user's tick runs the tick rules once.
TEST_F(DemoProfilers, TheQuillonEventListRaisesNoBoxWhileItRefreshesAndRulesAUserTickOnce) {
    const QString notEnabled = QStringLiteral("Event has not been enabled for\r\nsystem and can not be selected!");
    const QString running = QStringLiteral("Loop SP/events can not be changed when profile\r\nis running!");
    // The demo's Quillon SV (address 4) has six system events, all enabled: switch event 3 off as
    // the configurator writes it.
    QFile enable(projectPath(QStringLiteral("Defaults/OptionsEnable.cfg")));
    ASSERT_TRUE(enable.open(QIODevice::ReadOnly));
    QList<QByteArray> rows = enable.readAll().split('\n');
    enable.close();
    ASSERT_TRUE(rows[3].startsWith("1,1,1,"));
    rows[3][4] = '0';
    ASSERT_TRUE(enable.open(QIODevice::WriteOnly | QIODevice::Truncate));
    enable.write(rows.join('\n'));
    enable.close();
    services->ctrlData->readOptionEnableFile();
    sv = openSvProfiler(link);
    ASSERT_TRUE(sv);
    sv->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sv));
    QTreeWidget* list = sv->eventView;
    ASSERT_EQ(list->topLevelItemCount(), 6) << "the demo's Quillon SV has six system events";
    ASSERT_TRUE(waitFor([&] { return sv->pvLed[0]->text() == QLatin1String("25.0"); }, 3000));
    boxes.clear();
    // Lamps going on and off under the refresh.
    ASSERT_EQ(sim->command(QStringLiteral("set 4 r13 %1").arg(0x0101)), QStringLiteral("ok"));
    QTest::qWait(1600);
    ASSERT_EQ(sim->command(QStringLiteral("set 4 r13 %1").arg(0x0600)), QStringLiteral("ok"));
    QTest::qWait(1600);
    EXPECT_TRUE(boxes.isEmpty()) << "no box from the refresh: " << shown();

    clickCheckBox(list, list->model()->index(2, 0));  // event 3 is not enabled
    EXPECT_TRUE(boxTexts() == QStringList{notEnabled}) << shown();
    EXPECT_EQ(list->topLevelItem(2)->checkState(0), Qt::Unchecked);
    boxes.clear();
    clickCheckBox(list, list->model()->index(0, 0));
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
    QTest::qWait(2200);
    EXPECT_TRUE(boxes.isEmpty()) << shown();
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked) << "the refresh leaves the user's ticks";

    // A profile running: the refresh still raises nothing; a user's tick is refused once.
    ASSERT_EQ(sim->command(QStringLiteral("set 4 r39 1")), QStringLiteral("ok"));
    ASSERT_TRUE(waitFor([&] { return services->comms->rawRegisterImage[3][38] == 1; }, 3000));
    boxes.clear();
    QTest::qWait(2200);
    EXPECT_TRUE(boxes.isEmpty()) << shown();
    clickCheckBox(list, list->model()->index(1, 0));
    EXPECT_TRUE(boxTexts() == QStringList{running}) << shown();
    EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Unchecked);
}

// A profile whose start setpoint the entry cannot show as it is (outside Climate 2's limits, or
// with more decimals than the loop shows): clicking into the header entries and tabbing on, as a
// user moving through the window does, changes nothing that Save then writes.
TEST_F(DemoProfilers, MovingThroughTheHeaderEntriesChangesNoProfileValue) {
    t = openTseriesProfiler(link);
    ASSERT_TRUE(t);
    t->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(t));
    auto tool = [&](const char* tip) {
        for (QToolButton* b : t->infoBtnBar)
            if (b->toolTip() == QLatin1String(tip)) return QTest::mouseClick(b, Qt::LeftButton);
        ADD_FAILURE() << tip;
    };
    QFile golden(QStringLiteral(KESTOVA_SOURCE_DIR "/tests/profilers/golden/tseries_3stage.txt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QByteArray original = golden.readAll();
    ASSERT_TRUE(original.contains("\r\n1,25,0,0\r\n"));
    // (A hold back beyond the entry's 555 is no longer opened at all: the file is refused.)
    for (const QByteArray& header : {QByteArray("1,-50,0,0"), QByteArray("1,25.55,0,0")}) {
        SCOPED_TRACE(header.toStdString());
        QByteArray text = original;
        text.replace("\r\n1,25,0,0\r\n", "\r\n" + header + "\r\n");
        target = projectPath(QStringLiteral("tSchedules/Edge.txt"));
        writeProjectFile(QStringLiteral("tSchedules/Edge.txt"), text);
        t->profTab->setCurrentIndex(0);
        tool("Open Profile");
        ASSERT_EQ(t->f_curProfileName, target) << shown();
        for (const char* entry : {"pHoldBack", "pStartSP"}) {
            auto* box = t->findChild<QDoubleSpinBox*>(QLatin1String(entry));
            ASSERT_NE(box, nullptr);
            QTest::mouseClick(box, Qt::LeftButton);
            QTest::keyClick(box, Qt::Key_Tab);
        }
        boxes.clear();
        tool("Save Profile");
        QFile saved(target);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray written = saved.readAll();
        EXPECT_TRUE(written == text) << "header written as " << written.split('\n').value(1).toStdString() << "; " << shown();
    }
}
