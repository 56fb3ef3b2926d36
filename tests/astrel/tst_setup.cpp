// The Setup tab: alarm settings read, shown live, edited and saved as one block; the I/O
// monitor and power recovery; end to end against the controller simulator.
#include "AstrelFixture.h"

#include "astrel/AstrelLink.h"
#include "platform/files/TextFile.h"
#include "security/securityCls.h"
#include "thumbnails/ClickLabel.h"
#include "thumbnails/SetpointEntry.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>

// Runs the Setup tab against the simulator, with device 1 at node 2. Opening the window requests
// the alarm block, registers 121 to 133, while polling keeps the live displays current. An edit
// writes a single register, and a save sends registers 122 to 134 in one request. Saving depends
// on a block having been read for the device and alarm now shown, so tests wait for blockRead()
// before they edit or save. Several tests call tick() themselves to set off a pending read or
// refresh the displays.
class AstrelSetupTest : public AstrelViewTest {
protected:
    // beforeOpen runs between starting the simulator and opening the window: registers set there
    // are in place before the first block read, which opening the window triggers.
    void openOn(int type, const std::function<void()>& beforeOpen = {}) {
        astrelDevice(1, type, QStringLiteral("Oven"));
        startBus(QStringLiteral("2:%1").arg(type));
        if (beforeOpen) beforeOpen();
        ASSERT_TRUE(open());
        ASSERT_TRUE(polled(1, 1, 1));
    }
    // Address 120 with 13 registers is the alarm block; polls have other shapes. Successful reads
    // are counted since the simulator started, so a second read needs times = 2. The pending flag
    // must also be clear, which means the window has dealt with the reply.
    bool blockRead(int times = 1) {
        return waitFor([&] {
            int n = 0;
            for (const QJsonObject& r : requestsOf(2, 3))
                if (r[QStringLiteral("addr")].toInt() == 120 && r[QStringLiteral("count")].toInt() == 13 &&
                    r[QStringLiteral("reply")].toString() == QLatin1String("ok"))
                    ++n;
            return n >= times && !view->alarmReadPending();
        });
    }
    // Edits of one register do not show up here, so the list holds block saves only.
    QList<QJsonObject> blockWrites() const { return requestsOf(2, 16); }
    // The old text is selected first so that typing replaces it, and Return commits the value. The
    // editor must already be open.
    void enter(SetpointEntry* e, const QString& text) {
        ASSERT_TRUE(e->isVisible());
        e->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // The tick by hand refreshes the page at once instead of waiting for the window's own timer.
    void showSetup(int sub) {
        view->mainViewTab->setCurrentIndex(2);
        view->SetupTab->setCurrentIndex(sub);
        view->tick();
    }
};

TEST_F(AstrelSetupTest, BlockIsReadShownLiveAndSavedAsOneBlock) {
    openOn(0);
    ASSERT_TRUE(blockRead());
    // The setpoint displays follow polled registers, so the poll has to arrive before they are
    // checked. 1000 is shown as 10.00.
    ASSERT_TRUE(polled(1, 127, 1000));
    EXPECT_EQ(view->almtypeCombo->currentText(), QStringLiteral("PROCESS HIGH"));
    EXPECT_EQ(view->almOutCombo->currentIndex(), 1);
    EXPECT_EQ(view->almMessTxt->text(), QStringLiteral("Alarm 1"));
    EXPECT_EQ(view->almSpDisplay[5]->text(), QStringLiteral("1"));
    // isHidden() is used because isVisible() is also false for widgets on a tab page that is not
    // showing.
    EXPECT_FALSE(view->almModeCombo[1]->isHidden());
    showSetup(0);
    EXPECT_EQ(view->almSpDisplay[0]->text(), QStringLiteral("1.00"));   // register 128
    EXPECT_EQ(view->almSpDisplay[1]->text(), QStringLiteral("10.00"));  // register 127
    EXPECT_EQ(view->almSpDisplay[2]->text(), QStringLiteral("0.10"));
    EXPECT_EQ(view->almSpDisplay[3]->text(), QStringLiteral("5"));
    boxes.clear();
    // Item 15 stands for bit 15, which turns up as 0x8000 in the saved block.
    view->disableOutLv->topLevelItem(15)->setCheckState(0, Qt::Checked);
    view->saveAlarmSettings();
    EXPECT_TRUE(boxes.isEmpty());  // nothing is confirmed before the device answered
    ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty(); }));
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Alarm settings have been saved.")});
    ASSERT_EQ(blockWrites().size(), 1);
    const QJsonObject w = blockWrites()[0];
    // The save starts one register after the read, at register 122. Register 121 holds the alarm
    // number and is left alone.
    EXPECT_EQ(w[QStringLiteral("addr")].toInt(), 121);
    EXPECT_EQ(w[QStringLiteral("count")].toInt(), 13);
    QList<int> values;
    for (const QJsonValue& v : w[QStringLiteral("values")].toArray()) values << v.toInt();
    // The first value is register 122. The type in register 123 is one bit per list entry: PROCESS
    // HIGH is entry 1, so 1 << 1 = 2. The 1000, 100 and 10 are registers 127 to 129, shown above
    // as 10.00, 1.00 and 0.10.
    EXPECT_EQ(values, (QList<int>{0, 2, 0, 5, 0, 1000, 100, 10, 0x8000, 1, 0, 0, 1}));
}

TEST_F(AstrelSetupTest, QuillonSmHidesTwoModesButStillWritesTheirBits) {
    // 6 is bits 1 and 2, the two modes whose controls are hidden for this type. Saving must carry
    // them through unchanged, or settings nobody can see would be lost.
    openOn(19, [&] { setSim(2, 124, {6}); });
    ASSERT_TRUE(blockRead());
    ASSERT_TRUE(polled(1, 124, 6));
    EXPECT_TRUE(view->almModeCombo[1]->isHidden());
    EXPECT_TRUE(view->almModeCombo[2]->isHidden());
    EXPECT_FALSE(view->almModeCombo[3]->isHidden());
    showSetup(0);
    view->saveAlarmSettings();
    ASSERT_TRUE(waitFor([&] { return blockWrites().size() == 1 && !view->alarmWritePending(); })) << qPrintable(boxTexts().join(QLatin1Char('|')));
    EXPECT_EQ(blockWrites()[0][QStringLiteral("values")].toArray()[2].toInt(), 6);
    EXPECT_EQ(blockWrites()[0][QStringLiteral("values")].toArray()[12].toInt(), 1);
}

TEST_F(AstrelSetupTest, AFailedReadIsReportedAndNothingStaleIsSaved) {
    astrelDevice(1, 0, QStringLiteral("Oven"));
    startBus(QStringLiteral("2:0"));
    // openOn() does not fit here: the device must be polled as on line first, and the node must
    // start failing before the window opens.
    ASSERT_TRUE(polled(1, 1, 1));
    sim->command(QStringLiteral("exception 2 4"));
    ASSERT_TRUE(open());
    ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty(); }));
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Error during alarm settings read! Check cable from PC to controller.")});
    sim->command(QStringLiteral("clear 2"));
    boxes.clear();
    // The node answers again by now, but the controls still hold no block, so the save has to be
    // refused.
    view->saveAlarmSettings();
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("The alarm settings of this device have not been read.\r\nNothing was saved.")});
    QTest::qWait(300);
    EXPECT_TRUE(blockWrites().isEmpty());
}

TEST_F(AstrelSetupTest, ALateReplyForTheDeviceShownBeforeIsNotTakenForTheNewOne) {
    astrelDevice(1, 0, QStringLiteral("Oven A"));
    astrelDevice(2, 0, QStringLiteral("Oven B"));
    startBus(QStringLiteral("2:0,3:0"));
    setSim(3, 123, {4096});  // B: ROC BOTH
    // The delay keeps the reply for device 1 on its way while the window changes to device 2.
    sim->command(QStringLiteral("delay 2 400"));
    ASSERT_TRUE(open());
    view->chooseDevice(1);
    view->tick();  // B's lists; A's read still on the wire
    EXPECT_EQ(view->f_AddActive, 2);
    view->saveAlarmSettings();  // refused: the controls hold no block of B
    EXPECT_TRUE(boxTexts().contains(QStringLiteral("The alarm settings of this device have not been read.\r\nNothing was saved.")));
    // The late reply has come in once the link is free. Only then does the next check prove that
    // it was dropped.
    ASSERT_TRUE(waitFor([&] { return !view->link().readBusy(); }));
    EXPECT_EQ(view->almtypeCombo->currentIndex(), 0);  // A's PROCESS HIGH was not shown for B
    // The link is free now, so this tick can request the block of device 2.
    view->tick();
    ASSERT_TRUE(waitFor([&] { return view->almtypeCombo->currentText() == QLatin1String("ROC BOTH"); }));
    EXPECT_EQ(view->lowAlmHeadLab->text(), QStringLiteral("Delta SP:"));
    EXPECT_EQ(view->hiAlmHeadLab->text(), QStringLiteral("Time(min):"));
}

TEST_F(AstrelSetupTest, NewAlarmNumberIsWrittenAndItsBlockReadAtTheNextFreeTick) {
    openOn(0);
    ASSERT_TRUE(blockRead());
    showSetup(0);
    view->openAlarmEditor(5);
    enter(view->almSpX1, QStringLiteral("3"));
    // The alarm number is stored counting from zero: 3 is written as 2.
    ASSERT_TRUE(waitFor([&] { return simWord(2, 121) == 2; }));
    EXPECT_TRUE(view->alarmRereadPending);
    view->saveAlarmSettings();  // the controls still show alarm 1: not saved into alarm 3
    EXPECT_TRUE(boxTexts().contains(QStringLiteral("The alarm settings of this device have not been read.\r\nNothing was saved.")));
    view->tick();
    // The second read is the one for alarm 3; the first came from opening the window.
    ASSERT_TRUE(blockRead(2));
    EXPECT_TRUE(blockWrites().isEmpty());
    EXPECT_EQ(view->almSpDisplay[5]->text(), QStringLiteral("3"));
    EXPECT_EQ(view->almMessTxt->text(), QStringLiteral("Alarm 3"));
    EXPECT_EQ(view->almtypeCombo->currentText(), QStringLiteral("NO ALARM"));  // alarm 3 was never set
}

TEST_F(AstrelSetupTest, DeviationOnAMonitorPointIsRefusedFromBothSides) {
    openOn(0);
    ASSERT_TRUE(blockRead());
    boxes.clear();
    const QString refusal = QStringLiteral("Deviation and %Output alarm types can not be used with monitor only points!");
    view->almInputCombo->setCurrentIndex(2);  // Probe 1, a monitor point
    view->onAlarmTypeChosen(7);
    EXPECT_EQ(boxTexts(), QStringList{refusal});
    // A refused choice falls back to entry 0, NO ALARM, and that is written to the device as 1 <<
    // 0 = 1.
    EXPECT_EQ(view->almtypeCombo->currentIndex(), 0);
    ASSERT_TRUE(waitFor([&] { return simWord(2, 123) == 1 && !services->comms->writeQueueActive(); }));
    // Type first, then the input.
    view->almInputCombo->setCurrentIndex(0);
    view->onAlarmTypeChosen(8);
    // On this input entry 8 is accepted and written as 1 << 8 = 256. The write queue must be empty
    // before the next choice, so that the 1 expected below comes from the refusal.
    ASSERT_TRUE(waitFor([&] { return simWord(2, 123) == 256 && !services->comms->writeQueueActive(); }));
    boxes.clear();
    view->almInputCombo->setCurrentIndex(3);
    view->onAlarmInputChosen(3);
    EXPECT_EQ(boxTexts(), QStringList{refusal});
    ASSERT_TRUE(waitFor([&] { return simWord(2, 123) == 1; }));
}

TEST_F(AstrelSetupTest, HundredthsTypesScaleByOneHundred) {
    // 16 is 1 << 4, entry 4 of the type list.
    openOn(0, [&] { setSim(2, 123, {16}); });  // %OUT HIGH
    ASSERT_TRUE(blockRead());
    ASSERT_TRUE(polled(1, 127, 1000));
    showSetup(0);
    EXPECT_EQ(view->almSpDisplay[1]->text(), QStringLiteral("10.00"));
    view->openAlarmEditor(1);
    EXPECT_EQ(view->almSpX1->maximum(), 100);
    enter(view->almSpX1, QStringLiteral("50"));
    // 50 is stored as 50 * 100 = 5000, just as the 1000 above is shown as 10.00.
    ASSERT_TRUE(waitFor([&] { return simWord(2, 127) == 5000; }));
}

TEST_F(AstrelSetupTest, IoMonitorLampsFollowRegisters177To180) {
    openOn(0);
    setSim(2, 177, {0x0F05, 0x0005, 0x8001, 0x0009});
    // Waits for the last of the four registers to be polled.
    ASSERT_TRUE(polled(1, 180, 9));
    showSetup(2);
    auto lamps = [](QTreeWidget* w) {
        QString s;
        for (int i = 0; i < w->topLevelItemCount(); ++i)
            s += frm_MainFacePlate::lampOf(w->topLevelItem(i)) == frm_MainFacePlate::kLampOn ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    // Items run from the lowest bit up. The low byte 0x05 of register 177 gives 10100000 and the
    // 0x0005 of register 178 gives 1010.
    EXPECT_EQ(lamps(view->InputViewLv), QStringLiteral("101000001010"));  // 12 inputs; bits 8..11 of 177 ignored
    // 0x8001 in register 179 lights the first and the sixteenth lamp, and 0x0009 in register 180
    // gives 1001 for the last four.
    EXPECT_EQ(lamps(view->OutViewLv), QStringLiteral("10000000000000011001"));
}

TEST_F(AstrelSetupTest, PowerRecoveryLampsAndWrites) {
    openOn(0);
    securityCls& s = *services->security;
    s.Enable21Cfr = true;
    s.AuditOn = true;
    s.CurUserLevel = 1;
    s.CurUserFullName = QStringLiteral("Ann Operator");
    s.setOperArray(26, true);
    QDir().mkpath(projectPath(QStringLiteral("Audit")));
    // Register 3 is the recovery mode and register 4 the power out time. Mode 0 lights the first
    // lamp.
    setSim(2, 3, {0, 300});
    ASSERT_TRUE(polled(1, 4, 300));
    showSetup(3);
    EXPECT_TRUE(view->recoveryBtn[0]->isLit());
    EXPECT_EQ(view->schedOptionsLab->text(), QStringLiteral("300"));
    setSim(2, 3, {32});
    ASSERT_TRUE(polled(1, 3, 32));
    view->tick();
    EXPECT_TRUE(view->recoveryBtn[0]->isLit());  // an unknown mode keeps the lamps
    view->pressRecovery(4);
    // The queue has to drain before the next edit, so that the two writes do not overlap.
    ASSERT_TRUE(waitFor([&] { return simWord(2, 3) == 4 && !services->comms->writeQueueActive(); }));
    emit view->schedOptionsLab->clicked();
    enter(view->schedOptionX1, QStringLiteral("600"));
    ASSERT_TRUE(waitFor([&] { return simWord(2, 4) == 600; }));
    QFile audit(s.auditPath());
    ASSERT_TRUE(audit.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(audit.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Power recovery set to continue")));
    // The old value in the audit text is the 300 set at the start, so that poll must have arrived
    // before the edit.
    EXPECT_TRUE(text.contains(QStringLiteral("SP change to Schedule power out time from 300 to 600")));
}

TEST_F(AstrelSetupTest, ClosingDuringATransferLetsPollingGoOn) {
    openOn(0);
    view->link().beginTransfer();
    EXPECT_TRUE(services->comms->profWriteActive);
    view->close();
    // Checked straight after close(): the flag holds back polling for the whole station, so
    // closing the window must release it at once.
    EXPECT_FALSE(services->comms->profWriteActive);
    const qsizetype before = requestsOf(2, 3).size();
    ASSERT_TRUE(waitFor([&] { return requestsOf(2, 3).size() > before; }));
}

TEST_F(AstrelSetupTest, TheAlarmBlockWaitsWhileATransferHoldsTheBus) {
    astrelDevice(1, 0, QStringLiteral("Oven"));
    startBus(QStringLiteral("2:0"));
    ASSERT_TRUE(polled(1, 1, 1));
    // Set before the window opens, so the very first block read has to be put off and not dropped.
    services->comms->profWriteActive = true;  // another window's schedule transfer
    ASSERT_TRUE(open());
    EXPECT_TRUE(view->alarmRereadPending);
    view->saveAlarmSettings();
    view->tick();
    QTest::qWait(300);
    // Other reads are allowed; only one of 13 registers would be the alarm block.
    for (const QJsonObject& r : requestsOf(2, 3)) EXPECT_NE(r[QStringLiteral("count")].toInt(), 13);
    EXPECT_TRUE(blockWrites().isEmpty());
    services->comms->profWriteActive = false;
    // With the bus free, the next tick makes up for the read that was put off.
    view->tick();
    ASSERT_TRUE(blockRead());
    EXPECT_FALSE(view->alarmRereadPending);
}

// Saved alarm settings the controller never gets: the audit line stays and the line after it
// says they did not reach the device, with the node silent and with the line gone.
TEST_F(AstrelSetupTest, AlarmSettingsThatNeverReachTheControllerAreFollowedByAFailureLine) {
    openOn(0);
    ASSERT_TRUE(blockRead());
    securityCls& s = *services->security;
    s.Enable21Cfr = true;
    s.AuditOn = true;
    s.CurUserLevel = 1;
    s.CurUserFullName = QStringLiteral("Ann Operator");
    s.setOperArray(24, true);
    QDir().mkpath(projectPath(QStringLiteral("Audit")));
    const auto audit = [&] { return textfile::readLines(s.auditPath()).value_or(QStringList()); };
    const struct {
        const char* way;
        std::function<void()> cut;
        const char* why;
    } ways[] = {
        {"the node silent", [&] { ASSERT_EQ(sim->command(QStringLiteral("silent 2 on")), QStringLiteral("ok")); },
         "Device did not respond in 1 sec."},
        {"the line gone", [&] { sim.reset(); }, ""},
    };
    // The second case destroys the simulator, so it has to stay last.
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        QFile::remove(s.auditPath());
        boxes.clear();
        w.cut();
        view->saveAlarmSettings();
        // The save is reported in two places, the audit file and a message box, and both must have
        // arrived.
        ASSERT_TRUE(waitFor([&] { return audit().size() >= 2 && !boxes.isEmpty(); })) << audit().join('\n').toStdString();
        const QStringList lines = audit();
        ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
        // The first two fields are skipped; user, device and action are compared in full.
        EXPECT_EQ(lines[0].section(QLatin1Char(','), 2), QStringLiteral("Ann Operator,Oven,Save Alarm Settings"));
        EXPECT_TRUE(lines[1].section(QLatin1Char(','), 2).startsWith(
            QStringLiteral("Kestova System,Oven,Save Alarm Settings: the write to the controller failed. ") + QLatin1String(w.why)))
            << lines[1].toStdString();
    }
}
