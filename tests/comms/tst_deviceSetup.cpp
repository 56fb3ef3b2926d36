/*
 * Runs the device setup dialog against a main window and checks what it stops while it exists,
 * which cells it lets the user edit, and what a save changes in the device list, the timers and
 * the files under Defaults. Tests change the dialog's widgets, call save(), then look at both the
 * live services and the written files. The base fixture starts the timers and sets some log marks,
 * so the dialog has something to stop and clear. The polling fixture puts a controller simulator
 * behind the bus and counts the requests that reach each node.
 */
#include "alarms/alarmCls.h"
#include "comms/frmControlSetup.h"
#include "core/fileIoCls.h"
#include "platform/files/TextFile.h"
#include "security/securityCls.h"
#include "support/ControllerSim.h"
#include "support/MainWindowFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QTest>

class DeviceSetupTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        main->commsTimer.start();
        main->guiTimer.start();
        services->alarmLog->Timer1.start();
        // Device 1 (node 2) logs its first tag in both logs.
        services->comms->tag(tagcol::SystemLog, 60) = static_cast<int16_t>(1);
        // Tag rows run 60 to a device, counted from 0: row 60 is the first tag of the second
        // device, row 0 the first tag of node 1.
        services->comms->tag(tagcol::DeviceLog, 60) = static_cast<int16_t>(1);
        // Set here so that the checks for a cleared SystemLog on row 0 do not depend on what the
        // project's files hold.
        services->comms->tag(tagcol::SystemLog, 0) = static_cast<int16_t>(1);
    }
    // A file that can not be read comes back as an empty list, so check the size before indexing
    // into the result.
    QStringList file(const char* name) const {
        return textfile::readLines(projectPath(QStringLiteral("Defaults/") + QString::fromLatin1(name))).value_or(QStringList());
    }
};

TEST_F(DeviceSetupTest, OpeningStopsScanningAndClosingRestartsIt) {
    {
        // The inner scope destroys the dialog before the timers are checked again.
        frmControlSetup dlg(main);
        EXPECT_FALSE(main->commsTimer.isActive());
        EXPECT_FALSE(main->guiTimer.isActive());
        EXPECT_FALSE(services->alarmLog->Timer1.isActive());
        EXPECT_EQ(dlg.CupdateTime->value(), 300);
        EXPECT_EQ(dlg.cdata->item(1, 1)->checkState(), Qt::Checked);
        EXPECT_EQ(dlg.cdata->item(1, 2)->text(), QStringLiteral("Oven 1"));
        // Tag columns start at 3, after the check box and the device name: column 5 is tag 2 and
        // column 48 is tag 45.
        EXPECT_EQ(dlg.cdata->horizontalHeaderItem(5)->text(), QStringLiteral("LOOP 1 %OUT"));
        EXPECT_EQ(dlg.cdata->horizontalHeaderItem(48)->text(), QStringLiteral("MONITOR 1"));
        EXPECT_TRUE(dlg.cancelBtn->isDefault());
        dlg.reject();
    }
    EXPECT_TRUE(main->commsTimer.isActive());
    EXPECT_TRUE(main->guiTimer.isActive());
    EXPECT_TRUE(services->alarmLog->Timer1.isActive());
    EXPECT_EQ(services->comms->addressCount, 5);  // nothing saved
}

TEST_F(DeviceSetupTest, EditableCellsFollowTheDeviceType) {
    frmControlSetup dlg(main);
    auto editable = [&](int row, int col) { return (dlg.cdata->item(row, col)->flags() & Qt::ItemIsEditable) != 0; };
    // Node 2 is a 530 (type 2): only loop 1.
    EXPECT_TRUE(editable(1, 3));
    EXPECT_TRUE(editable(1, 5));
    // A loop takes three columns. Loop 1 has 3 to 5, so column 6 already belongs to loop 2.
    EXPECT_FALSE(editable(1, 6));
    EXPECT_FALSE(editable(1, 48));
    // Node 1 is an Astrel with 2 loops and 2 points.
    EXPECT_TRUE(editable(0, 8));
    // Two loops end at column 3 + 2 * 3 - 1 = 8, and two points fill columns 48 and 49.
    EXPECT_FALSE(editable(0, 9));
    EXPECT_TRUE(editable(0, 49));
    EXPECT_FALSE(editable(0, 50));
    // Node 5 is a DQ-42 with 8 points.
    EXPECT_FALSE(editable(4, 3));
    EXPECT_TRUE(editable(4, 55));
    EXPECT_FALSE(editable(4, 56));
    // Unused devices can be named freely; locked cells still show their names.
    EXPECT_TRUE(editable(100, 30));
    EXPECT_EQ(dlg.cdata->item(0, 9)->text(), QString());
    EXPECT_TRUE(editable(1, 2));
}

TEST_F(DeviceSetupTest, SavingSwitchesOffRewritesTagsAndSettings) {
    frmControlSetup dlg(main);
    dlg.cdata->item(1, 1)->setCheckState(Qt::Unchecked);  // node 2 off
    dlg.cdata->item(0, 3)->setText(QString());             // node 1: loop 1 PV unnamed
    dlg.cdata->item(7, 1)->setCheckState(Qt::Checked);     // node 8 on
    dlg.cdata->item(7, 2)->setText(QStringLiteral("Spare"));
    dlg.CupdateTime->setValue(250);
    dlg.Check1->setChecked(true);
    dlg.beepAckChk->setChecked(true);
    dlg.beepAlmChk->setChecked(true);  // clears the other
    EXPECT_FALSE(dlg.beepAckChk->isChecked());
    dlg.save();
    // Nodes 1 to 5 less node 2 plus node 8 leaves five. The closing 0 ends the list and is not
    // counted in addressCount.
    EXPECT_EQ(services->comms->activeDeviceList, (QVector<int16_t>{1, 3, 4, 5, 8, 0}));
    EXPECT_EQ(services->comms->addressCount, 5);
    EXPECT_FALSE(services->comms->devicesScanComplete);
    EXPECT_EQ(main->commsTimer.interval(), 250);
    EXPECT_TRUE(main->commsTimer.isActive());
    EXPECT_EQ(file("commAlmSettings.cfg"), QStringList{QStringLiteral("250,True,False,True,False")});
    const QStringList tags = file("tags.tgn");
    // 128 devices * 60 tags * 11 fields. This is an ASSERT because the fixed indexes below would
    // run past the end of a shorter list.
    ASSERT_EQ(tags.size(), 84480);
    for (int k = 0; k < 60; ++k) {
        // Start of the record for tag k of node 2: k = 0 gives 660, so that tag's DeviceOn is
        // entry 661.
        const int r = (60 + k) * 11;
        EXPECT_EQ(tags[r + 1], QStringLiteral("0"));  // DeviceOn
        EXPECT_EQ(tags[r + 5], QStringLiteral("0"));  // SystemLog
        EXPECT_EQ(tags[r + 6], QStringLiteral("0"));  // DeviceLog
    }
    EXPECT_EQ(tags[2], QString());
    EXPECT_EQ(tags[5], QStringLiteral("0"));  // an unnamed tag is not logged
    // Node 8 is device index 7, so its first record starts at 7 * 60 * 11 = 4620.
    EXPECT_EQ(tags[7 * 60 * 11 + 1], QStringLiteral("1"));
    EXPECT_EQ(tags[7 * 60 * 11 + 3], QStringLiteral("Spare"));
    EXPECT_EQ(tags[7], QStringLiteral("0.1"));  // scale columns untouched
    EXPECT_EQ(services->ctrlData->deviceNames[7], QStringLiteral("Spare"));
    // The saved file reads back the same.
    services->ctrlData->initFiles();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(services->ctrlData->controllerOn[1]);
}

TEST_F(DeviceSetupTest, SwitchingEveryDeviceOffEmptiesTheList) {
    frmControlSetup dlg(main);
    for (int r = 0; r < 128; ++r) dlg.cdata->item(r, 1)->setCheckState(Qt::Unchecked);
    dlg.save();
    EXPECT_EQ(services->comms->activeDeviceList, QVector<int16_t>{0});
    EXPECT_EQ(services->comms->addressCount, 0);
    // With no device left to read, the scan counts as complete at once; a save that leaves devices
    // on sets this to false instead.
    EXPECT_TRUE(services->comms->devicesScanComplete);
    EXPECT_EQ(services->comms->tag(tagcol::SystemLog, 0).toInt(), 0);
}

TEST_F(DeviceSetupTest, NamesRefuseSeparatorsTypedOrPasted) {
    // Besides the separators, the length is tried on both sides of its limit: 20 characters pass,
    // 21 do not.
    const struct { const char* text; bool ok; } cases[] = {
        {"Oven 2", true}, {"", true}, {"a,b", false}, {"a.b", false}, {"x*", false}, {"a/b", false}, {"a:b", false},
        {"<a>", false}, {"a\\b", false}, {"a|b", false}, {"line\nbreak", false}, {"12345678901234567890", true},
        {"123456789012345678901", false}};
    for (const auto& c : cases) EXPECT_EQ(frmControlSetup::acceptableName(QString::fromLatin1(c.text)), c.ok) << c.text;

    frmControlSetup dlg(main);
    dlg.show();
    dlg.cdata->setCurrentCell(1, 3);
    dlg.cdata->editItem(dlg.cdata->item(1, 3));
    auto* editor = dlg.cdata->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // Keys are validated one by one, so the comma and the point drop out and the rest goes in. The
    // insert below is one edit and is refused whole, which keeps the old text although it was
    // selected.
    QTest::keyClicks(editor, QStringLiteral("PV,1.2"));
    EXPECT_EQ(editor->text(), QStringLiteral("PV12"));
    editor->selectAll();
    editor->insert(QStringLiteral("pasted,text"));  // a paste goes through the same validator
    EXPECT_EQ(editor->text(), QStringLiteral("PV12"));
}

TEST_F(DeviceSetupTest, RefusedRightLeavesEverythingAsItWas) {
    services->security->Enable21Cfr = true;  // nobody logged on: level 0 has no right 68
    frmControlSetup dlg(main);
    dlg.cdata->item(1, 1)->setCheckState(Qt::Unchecked);
    dlg.save();
    EXPECT_EQ(services->comms->addressCount, 5);
    // The dialog stopped this timer when it was created, and a refused save does not start it
    // again.
    EXPECT_FALSE(main->commsTimer.isActive());
    EXPECT_EQ(file("commAlmSettings.cfg"), QStringList{QStringLiteral("300,True,True,True,False")});  // the demo's, untouched
}

// The whole road: the station's own bus against the controller simulator.
class DeviceSetupPollingTest : public DeviceSetupTest {
protected:
    void SetUp() override {
        // The simulator and its settings file must be there before the base SetUp, which sets up
        // the main window that reads them.
        sim = std::make_unique<ControllerSim>(QStringLiteral("1:0,2:2,3:8,4:18,5:14"));
        ASSERT_TRUE(sim->ready());
        ini.setAutoRemove(true);
        ASSERT_TRUE(ini.open());
        ini.write(sim->modservIni());
        // The file stays open, so without the flush its text could still sit in the buffer when
        // the settings are read by name.
        ini.flush();
        qputenv("KESTOVA_MODSERV_INI", ini.fileName().toLocal8Bit());
        DeviceSetupTest::SetUp();
    }
    // Undone in reverse, so the simulator outlives the main window's use of the line. The variable
    // is cleared to keep it from reaching later tests in the same process.
    void TearDown() override {
        DeviceSetupTest::TearDown();
        qunsetenv("KESTOVA_MODSERV_INI");
        sim.reset();
    }
    // Takes a node number, not a table row. Pass an earlier requests().size() as from to count
    // only what arrived since.
    int requestsFor(int node, qsizetype from) const {
        int n = 0;
        const QList<QJsonObject> all = sim->requests();
        for (qsizetype i = from; i < all.size(); ++i)
            if (all[i].value(QStringLiteral("node")).toInt() == node) ++n;
        return n;
    }
    std::unique_ptr<ControllerSim> sim;
    QTemporaryFile ini;
};

TEST_F(DeviceSetupPollingTest, PollingFollowsTheSavedDeviceList) {
    main->commsTimer.setInterval(20);
    // Node 2 must be seen on the line first, or its zero count at the end would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsFor(2, 0) >= 2; }, 15000));
    {
        frmControlSetup dlg(main);
        dlg.cdata->item(1, 1)->setCheckState(Qt::Unchecked);  // node 2 off
        dlg.cdata->item(2, 1)->setCheckState(Qt::Unchecked);  // node 3 off
        // Saving applies the dialog's own interval to commsTimer, so the short one has to be
        // entered here too.
        dlg.CupdateTime->setValue(20);
        dlg.save();
    }
    // A read already on the wire may still finish; whatever starts after it reads the new list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main->Modctl1->transactionBusy(); }, 15000));
    const qsizetype mark = sim->requests().size();
    // Two more reads of both the first and the last node left on the list give nodes 2 and 3 time
    // to show up if they were still polled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsFor(5, mark) >= 2 && requestsFor(1, mark) >= 2; }, 15000));
    EXPECT_EQ(requestsFor(2, mark), 0);
    EXPECT_EQ(requestsFor(3, mark), 0);
}
