// What the configurator writes, the station's own start-up readers load with the same values.
#include "configurator/HardwareConfig.h"

#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/screenConfigCls.h"
#include "app/configReaders.h"
#include "app/frmMain.h"
#include "platform/modbus/ModservIni.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QFile>

// Edits one device in HardwareConfig, saves it, then loads the project with the station's readers
// and compares the values. The fixture first fills the project folder with the demo defaults and a
// copy of Modserv.ini, and points the environment variable at that copy. The saved files are the
// link between the two halves, so the save must finish before any reader starts.
class ContractTest : public MainWindowOnlyTest {
protected:
    void SetUp() override {
        MainWindowOnlyTest::SetUp();
        copyDemoDefaults();
        QFile::copy(demoFolder() + QStringLiteral("/Modserv.ini"), projectPath(QStringLiteral("Modserv.ini")));
        qputenv("KESTOVA_MODSERV_INI", projectPath(QStringLiteral("Modserv.ini")).toLocal8Bit());
    }
    void TearDown() override {
        // The environment belongs to the process, so a later test would otherwise still see this
        // project's path.
        qunsetenv("KESTOVA_MODSERV_INI");
        MainWindowOnlyTest::TearDown();
    }
};

TEST_F(ContractTest, StationStartsOnWhatTheConfiguratorSaved) {
    {
        // The inner scope destroys the configurator before the readers run, so nothing it holds
        // only in memory can help them.
        HardwareConfig cfg;
        cfg.open(dir->path());
        // The type goes first because picking one resets the row's counts and sets their maxima,
        // for type 18 two loops and six events. Counts entered before it would be lost.
        ASSERT_TRUE(cfg.mainGrid.edit(1, 5, QStringLiteral("18")));  // a Quillon SV at address 5
        ASSERT_TRUE(cfg.mainGrid.edit(2, 5, QStringLiteral("2")));
        ASSERT_TRUE(cfg.mainGrid.edit(4, 5, QStringLiteral("6")));
        ASSERT_TRUE(cfg.mainGrid.edit(8, 5, QStringLiteral("1")));
        cfg.selectLoopCell(2, 5);
        cfg.editors.pv = QStringLiteral("Chamber 2 PV");
        cfg.editors.sp = QStringLiteral("Chamber 2 SP");
        cfg.editors.out = QStringLiteral("Chamber 2 Out");
        cfg.setDecPos(1);
        cfg.setLowLimit(-40.5);
        cfg.setHighLimit(180);
        cfg.selectLoopCell(1, 5);
        // Six events open twelve cells in this row, an enable and a name for each. With the count
        // still 0 they would be locked and the edit refused.
        ASSERT_TRUE(cfg.eventGrid.edit(2, 5, QStringLiteral("Door open")));
        ASSERT_TRUE(cfg.eventGrid.edit(1, 5, QStringLiteral("1")));
        cfg.screenList.item(6)->setCheckState(Qt::Unchecked);
        cfg.commSelect(3);
        cfg.save();
        ASSERT_TRUE(boxes.isEmpty()) << boxes[0].text.toStdString();
    }

    readConfigFiles(*services, ConfigRead::StartUp);
    services->screenConfig->readScreenConfigFile();
    // The menu comes after the screen switches are read, since they decide which items it hides.
    main->configMainMenu();
    EXPECT_TRUE(boxes.isEmpty()) << (boxes.isEmpty() ? std::string() : boxes[0].text.toStdString());

    const ctrlDataCls& c = *services->ctrlData;
    EXPECT_EQ(c.controllerType[4], 18);
    EXPECT_EQ(c.devSetup[4], (std::array<int16_t, 6>{2, 0, 6, 0, 0, 0}));
    EXPECT_EQ(c.controllerType[0], 0);  // the others as they were
    EXPECT_EQ(c.devSetup[0], (std::array<int16_t, 6>{2, 2, 32, 16, 32, 30}));
    EXPECT_EQ(c.optionNames[4][0], QStringLiteral("Door open"));
    EXPECT_EQ(c.optionEnable[4][0], QStringLiteral("1"));
    commsCls& comms = *services->comms;
    using namespace tagcol;
    // Address 5 starts at row (5 - 1) * 60 = 240 and a loop takes three rows, so loop 2 has 243 to
    // 245.
    EXPECT_EQ(comms.tag(TagName, 243).toString(), QStringLiteral("Chamber 2 PV"));
    EXPECT_EQ(comms.tag(TagName, 244).toString(), QStringLiteral("Chamber 2 SP"));
    EXPECT_EQ(comms.tag(TagName, 245).toString(), QStringLiteral("Chamber 2 Out"));
    for (int r : {243, 244}) {
        EXPECT_EQ(comms.tag(ScaleFactor, r).toDouble(), 0.1);
        EXPECT_EQ(comms.tag(WriteMultiplier, r).toInt(), 10);
        EXPECT_EQ(comms.tag(LowLimit, r).toDouble(), -40.5);
        EXPECT_EQ(comms.tag(HighLimit, r).toDouble(), 180.0);
    }
    for (int r = 240; r < 300; ++r) ASSERT_EQ(comms.tag(DeviceType, r).toInt(), 18) << r;

    QAction* profiler = main->item(QStringLiteral("mnuProfiler"));
    ASSERT_NE(profiler, nullptr);
    EXPECT_EQ(profiler->text(), QStringLiteral("&T-Series Profiler"));
    EXPECT_FALSE(profiler->isVisible());
    EXPECT_TRUE(main->item(QStringLiteral("mnuTune"))->isVisible());

    // Starts true so that a read which leaves the flag unset fails the test.
    bool damaged = true;
    const SerialSettings s = modserv::read(&damaged);
    EXPECT_FALSE(damaged);
    EXPECT_EQ(s.com, 3);
    EXPECT_EQ(s.port, QStringLiteral("/tmp/kestova-sim/ttyStation"));
    EXPECT_EQ(s.baud, 19200);
}
