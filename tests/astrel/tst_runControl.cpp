// Schedule run control and the status panel, end to end against the controller simulator.
#include "AstrelFixture.h"

#include "astrel/frmSchedStart.h"
#include "comms/bitFuncCls.h"
#include "logging/loggingCls.h"
#include "security/securityCls.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

// Drives schedule run control through the view's press methods and checks what reaches a simulated
// controller at station 2, polled as device 1. `simState` puts a state into register 16 and waits
// until it has been polled, so that the next press meets the new state. `runWithDialog` presses
// RUN and acts inside the start dialog, `lastWrite` reads back what was sent, and message boxes
// collect in `boxes`. Tests that expect no command wait 300 ms before they look, so that a late
// write would still be seen.
class AstrelRunTest : public AstrelViewTest {
protected:
    // Register 1 and the schedule name must have been polled before `tick`, since later checks
    // compare captions with DEMO RAMP. Boxes raised while opening are dropped last, so a test
    // counts just its own.
    void SetUp() override {
        AstrelViewTest::SetUp();
        astrelDevice(1, 0, QStringLiteral("Oven"));
        startBus(QStringLiteral("2:0"));
        ASSERT_TRUE(open());
        ASSERT_TRUE(polled(1, 1, 1));
        ASSERT_TRUE(waitFor([&] { return services->bitFunc->getSchedName(1) == QLatin1String("DEMO RAMP"); }));
        view->tick();
        boxes.clear();
    }
    void simState(int state) {
        setSim(2, 16, {state});
        ASSERT_TRUE(polled(1, 16, state));
    }
    // Runs `act` while the start dialog is up, then presses RUN.
    void runWithDialog(const std::function<void(frmSchedStart&)>& act) {
        // The timer is armed first because `pressRun` does not return while the modal dialog is
        // open; it fires from the dialog's event loop. With no such dialog up after 50 ms, `act`
        // is skipped without a failure, so a test needs a result that `act` has to set.
        QTimer::singleShot(50, [act] {
            if (auto* d = qobject_cast<frmSchedStart*>(QApplication::activeModalWidget())) act(*d);
        });
        view->pressRun();
    }
    // The last single write the device received, once the station's write path is idle again.
    std::pair<int, int> lastWrite() {
        // {0, 0} stands for no settled write: it is given while the queue is active and when
        // nothing has arrived, so a `waitFor` around this goes on until the wanted register and
        // value come last.
        if (services->comms->writeQueueActive()) return {0, 0};
        return singleWrites(2).isEmpty() ? std::pair{0, 0} : singleWrites(2).last();
    }
};

TEST_F(AstrelRunTest, StartAtStageFiveSendsStageThenRunAndMarksTheLog) {
    services->logging->deviceLogActive[1] = true;
    services->security->CurUserFullName = QStringLiteral("Ann Operator");
    QString caption;
    bool closedAfter = false;
    runWithDialog([&](frmSchedStart& d) {
        caption = d.windowTitle();
        EXPECT_EQ(d.startStageX1->value(), 1);
        EXPECT_EQ(d.startStageX1->maximum(), 99);
        d.startStageX1->setValue(5);
        // The comma and the line break must not reach the marker, which is expected to read B7.
        // The lot is not filled in and comes out as a single dot.
        d.batchTxt->setText(QStringLiteral("B,7\r\n"));
        d.startSchedBtn->click();
        closedAfter = !d.isVisible();
    });
    EXPECT_EQ(caption, QStringLiteral("Start Schedule: DEMO RAMP"));
    EXPECT_TRUE(closedAfter);
    ASSERT_TRUE(waitFor([&] { return singleWrites(2).size() == 2; }));
    // The list is compared in order: the start stage has to be in the controller before the run
    // word makes it start.
    EXPECT_EQ(singleWrites(2), (QList<std::pair<int, int>>{{15, 5}, {16, 8}}));
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].user, QStringLiteral("Schedule DEMO RAMP started by user Ann Operator"));
    EXPECT_EQ(markers[0].batch, QStringLiteral("B7"));
    EXPECT_EQ(markers[0].lot, QStringLiteral("."));
}

TEST_F(AstrelRunTest, ADroppedQueueKeepsTheDialogOpenAndWritesNoMarkerNorAudit) {
    services->logging->deviceLogActive[1] = true;
    securityCls& s = *services->security;
    s.Enable21Cfr = true;
    s.AuditOn = true;
    s.CurUserLevel = 1;
    // Rights 11 to 15 are granted, so what stops the start is the busy write path and not a
    // refusal by security.
    for (int r = 11; r <= 15; ++r) s.setOperArray(r, true);
    // The audit folder has to exist, or the later check for no audit file could pass just because
    // there was no place to write one.
    QDir().mkpath(projectPath(QStringLiteral("Audit")));
    bool stillOpen = false;
    runWithDialog([&](frmSchedStart& d) {
        services->comms->profWriteActive = true;  // a transfer holds the write path
        d.startSchedBtn->click();
        stillOpen = d.isVisible();
        services->comms->profWriteActive = false;
        d.cancelSchedBtn->click();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(markers.empty());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("The command was not sent to the device")));
    // Hold while a transfer holds the write path: told, not audited, not sent.
    simState(8);
    // The state is polled first and the path blocked afterwards, so Hold is pressed on a running
    // schedule and fails on the blocked path. The second box is its message.
    services->comms->profWriteActive = true;
    view->pressHold();
    services->comms->profWriteActive = false;
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_FALSE(QFile::exists(s.auditPath()));
    QTest::qWait(300);
    EXPECT_TRUE(singleWrites(2).isEmpty());
}

TEST_F(AstrelRunTest, HoldContinueStopAndStepWriteTheirWords) {
    nextAnswer = msg::Yes;
    simState(8);
    view->pressHold();
    ASSERT_TRUE(waitFor([&] { return lastWrite() == std::pair{16, 4}; }));
    // RUN means continue when the schedule is in hold, so state 4 is polled first; the press then
    // asks a question in place of opening the start dialog.
    simState(4);
    view->pressRun();  // continue
    EXPECT_EQ(boxes.last().text, QStringLiteral("Continue Running Schedule?"));
    ASSERT_TRUE(waitFor([&] { return lastWrite() == std::pair{16, 8}; }));
    view->pressStep(true);
    ASSERT_TRUE(waitFor([&] { return lastWrite() == std::pair{17, 2}; }));
    view->pressStep(false);
    ASSERT_TRUE(waitFor([&] { return lastWrite() == std::pair{17, 1}; }));
    services->logging->deviceLogActive[1] = true;
    services->security->CurUserFullName = QStringLiteral("Bo, Supervisor");
    view->pressStop();
    EXPECT_EQ(boxes.last().text, QStringLiteral("Stop Schedule: DEMO RAMP?"));
    ASSERT_TRUE(waitFor([&] { return lastWrite() == std::pair{16, 1}; }));
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].user, QStringLiteral("Schedule DEMO RAMP stopped by user Bo Supervisor"));
    // Hold 4, continue 8, steps 2 and 1 and stop 1 make five writes; a sixth would mean that a
    // press was sent twice.
    EXPECT_EQ(singleWrites(2).size(), 5);
}

TEST_F(AstrelRunTest, CommandsOutsideTheirStatesDoNothing) {
    // With Yes ready, a question asked by mistake would be confirmed and end in a write, which the
    // last check would catch.
    nextAnswer = msg::Yes;
    for (int state : {0, 1, 2, 16}) {
        simState(state);
        view->pressStop();
        if (state != 16) view->pressHold();
    }
    simState(4);
    view->pressHold();
    setSim(2, 2, {8});  // run held locally
    ASSERT_TRUE(polled(1, 2, 8));
    view->pressRun();
    setSim(2, 2, {0});
    // Value 2 is binary 10: the register is not zero, yet the device is off line, so the view has
    // to look at the bit and not at the whole value.
    setSim(2, 1, {2});  // off line: bit 0 clear
    ASSERT_TRUE(polled(1, 1, 2));
    view->pressRun();
    // One box in all is allowed for everything pressed above, the two RUN presses included.
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Device is in offline mode or downloading profile locally.")});
    QTest::qWait(300);
    EXPECT_TRUE(singleWrites(2).isEmpty());
}

TEST_F(AstrelRunTest, RunWithoutADownloadedScheduleAsksForOne) {
    // Five zero words blank the name in the controller. The view ticks only after the empty name
    // has been read, so RUN meets a device without a schedule.
    setSim(2, 19, {0, 0, 0, 0, 0});
    ASSERT_TRUE(waitFor([&] { return services->bitFunc->getSchedName(1).isEmpty(); }));
    view->tick();
    view->pressRun();
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Schedule must be downloaded before run can be initiated!")});
    EXPECT_TRUE(view->profRunBtn->isLit());
    view->releaseRun();
    EXPECT_FALSE(view->profRunBtn->isLit());
}

TEST_F(AstrelRunTest, RefusedRightsSendNothing) {
    securityCls& s = *services->security;
    s.Enable21Cfr = true;
    s.CurUserLevel = 1;
    for (int r = 11; r <= 15; ++r) s.setOperArray(r, false);
    nextAnswer = msg::Yes;
    bool stillOpen = false;
    runWithDialog([&](frmSchedStart& d) {
        d.startSchedBtn->click();
        stillOpen = d.isVisible();
        d.cancelSchedBtn->click();
    });
    EXPECT_TRUE(stillOpen);
    simState(8);
    view->pressHold();
    view->pressStop();
    view->pressStep(true);
    // One refusal each for the start button in the dialog, hold, stop and step makes four. RUN
    // itself still opens the dialog, or `stillOpen` would be false.
    EXPECT_EQ(boxTexts().count(QStringLiteral("Access denied to operator level security!")), 4);
    QTest::qWait(300);
    EXPECT_TRUE(singleWrites(2).isEmpty());
}

TEST_F(AstrelRunTest, StatusPanelFollowsTheDevice) {
    // The estimated end is packed two values to a word: 0x1A0C is 26 and 12, 0x1F00 starts with
    // 31, and 0x0E2D is 14 and 45, which gives 12/31/26-14:45. Stage 5, 1 hour and 30 * 256 + 15 =
    // 7695 follow, shown as 01:30:15.
    setSim(2, 27, {0x1A0C, 0x1F00, 0x0E2D, 5, 1, 30 * 256 + 15});
    simState(4);
    ASSERT_TRUE(polled(1, 32, 30 * 256 + 15));
    view->tick();
    EXPECT_EQ(view->schedInfoPan->title(), QStringLiteral("Schedule Running Is: DEMO RAMP"));
    EXPECT_EQ(view->stageInfoLab->text(), QStringLiteral("Running Stage #5 In Hold: Time Remaining: 01:30:15 (H:M:S)"));
    EXPECT_EQ(view->SchedInfoLab->text(), QStringLiteral("Sched Est Complete = 12/31/26-14:45"));
    EXPECT_TRUE(view->NextStageBtn->isVisible());
    EXPECT_TRUE(view->profHoldBtn->isLit());
    simState(300);  // no state of its own: the panel keeps what it showed
    view->tick();
    EXPECT_TRUE(view->NextStageBtn->isVisible());
    // Hours have a word to themselves and are not turned into days: 120 shows as 120:30:15.
    setSim(2, 31, {120});
    simState(8);
    ASSERT_TRUE(polled(1, 31, 120));
    view->tick();
    EXPECT_EQ(view->stageInfoLab->text(), QStringLiteral("Running Stage #5: Time Remaining: 120:30:15 (H:M:S)"));
    EXPECT_FALSE(view->NextStageBtn->isVisible());
    EXPECT_FALSE(view->profHoldBtn->isLit());
}
