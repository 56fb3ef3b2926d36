// The bundled demo project's Astrel-Vx opens in the detail view with live values.
#include "AstrelFixture.h"

#include "comms/bitFuncCls.h"
#include "app/configReaders.h"
#include "thumbnails/ClickLabel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QTableWidget>
#include <QTreeWidget>

// Runs the detail view on the demo project's own settings files and a simulated controller. Each
// test copies the files, reads them, starts the bus and then opens the window, so that the device
// names and event options are in place when the view is built. Live values come in by polling, so
// the tests wait for them before checking what depends on them. Message boxes collect in a shared
// list, which is emptied where earlier ones must not count.
TEST_F(AstrelViewTest, DemoAstrelOpensWithLiveValues) {
    copyDemoDefaults();
    readConfigFiles(*services, ConfigRead::StartUp);
    services->screenConfig->readScreenConfigFile();
    boxes.clear();
    startBus(QStringLiteral("1:0,2:2,3:8,4:18,5:14"));
    ASSERT_TRUE(open());
    EXPECT_EQ(view->f_formnumber, 0);
    EXPECT_EQ(view->DeviceSelect->currentText(), services->ctrlData->deviceNames[0]);
    ASSERT_TRUE(waitFor([&] {
        view->tick();
        return view->pvLed->text() == QLatin1String("25.0") && view->spLed->text() == QLatin1String("30.0");
    }));
    EXPECT_EQ(view->schedInfoPan->title(), QStringLiteral("Schedule Loaded Is: DEMO RAMP"));
    EXPECT_GT(view->pointsGrid->rowCount(), 0);
    EXPECT_EQ(view->pointsGrid->item(0, 0)->text(), QStringLiteral("25.0"));
    // The alarm settings are read after opening, on their own time. Waiting for the pending flag
    // too keeps a late message from slipping past the check for empty boxes.
    ASSERT_TRUE(waitFor([&] { return view->almOutCombo->currentIndex() == 1 && !view->alarmReadPending(); }));
    EXPECT_TRUE(boxes.isEmpty());
}

// The demo's own OptionsEnable.cfg ("1" for events 1 to 8): an enabled event is ticked by mouse
// and written by Update; a tick on event 10 is refused once; the lamps' refresh raises nothing.
TEST_F(AstrelViewTest, DemoAstrelEventsAreTickedByMouse) {
    copyDemoDefaults();
    readConfigFiles(*services, ConfigRead::StartUp);
    services->screenConfig->readScreenConfigFile();
    ASSERT_EQ(services->ctrlData->optionEnable[0][0], QStringLiteral("1")) << "the file as the configurator writes it";
    startBus(QStringLiteral("1:0,2:2,3:8,4:18,5:14"));
    ASSERT_TRUE(open());
    QTreeWidget* events = view->eventView;
    ASSERT_EQ(events->topLevelItemCount(), 32);
    // No tick() here: the value has to arrive through the window's own refresh.
    ASSERT_TRUE(waitFor([&] { return view->pvLed->text() == QLatin1String("25.0"); }));
    // 0x0202 sets bits 1 and 9, the lamps of events 2 and 10.
    setSim(1, 13, {0x0202});  // lamps change under the refresh
    QTest::qWait(2200);
    boxes.clear();
    QTest::qWait(1200);
    EXPECT_TRUE(boxes.isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();

    clickCheckBox(events, events->model()->index(0, 0));
    clickCheckBox(events, events->model()->index(2, 0));
    EXPECT_EQ(events->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(events->topLevelItem(2)->checkState(0), Qt::Checked);
    EXPECT_TRUE(boxes.isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
    clickCheckBox(events, events->model()->index(9, 0));
    EXPECT_EQ(events->topLevelItem(9)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Event has not been enabled for\r\nsystem and can not be selected!")});

    boxes.clear();
    QTest::mouseClick(view->evUpdateBtn, Qt::LeftButton);
    // Rows 0 and 2 give 1 + 4 = 5 in register 13; register 14 follows with 0.
    ASSERT_TRUE(waitFor([&] { return singleWrites(1).size() == 2; })) << boxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(singleWrites(1), (QList<std::pair<int, int>>{{13, 5}, {14, 0}}));
}
