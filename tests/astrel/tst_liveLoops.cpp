// Loops, points and events of the Detail tab, end to end against the controller simulator.
#include "AstrelFixture.h"

#include "platform/files/TextFile.h"
#include "security/securityCls.h"
#include "thumbnails/ClickLabel.h"
#include "thumbnails/SetpointEntry.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTreeWidget>

// Drives the detail view's commands from the click or call through to the registers of a simulated
// controller, and checks that refused commands send nothing. The device has index 1 in the program
// but node address 2 on the bus, so polled() and tag() take 1 while setSim(), simWord() and
// singleWrites() take 2. A test first sets a simulator register, waits until the program has
// polled it, and only then acts, since the view works from polled values.
class AstrelLoopTest : public AstrelViewTest {
protected:
    // The order matters: device, bus, window, then the first polled values. A fatal failure here
    // makes the test framework skip the test body, so the tests use the view without checking it
    // again.
    void SetUp() override {
        AstrelViewTest::SetUp();
        astrelDevice(1, 0, QStringLiteral("Oven"));
        startBus(QStringLiteral("2:0"));
        ASSERT_TRUE(open());
        ASSERT_TRUE(polled(1, 1, 1));
        // Tags are numbered 60 to a device, so 60 + 1 is row 1 of device 1, the Chamber SP.
        ASSERT_TRUE(waitFor([&] { return services->comms->tag(tagcol::LiveValue, 60 + 1).toString() == QLatin1String("3.00"); }));
        boxes.clear();
    }
    // Types a value into an open entry and presses Enter.
    void enter(SetpointEntry* e, const QString& text) {
        // A fatal failure in this helper ends only the helper; the calling test runs on.
        ASSERT_TRUE(e->isVisible());
        // With the old value selected, the typed text replaces it and is not added to it.
        e->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // Sets the run state (register 16) and the word of profiled loops (register 56), and returns
    // once both have been polled, so the next action does not meet the words of an earlier case.
    void simState(int state, int loops56 = 0) {
        setSim(2, 16, {state});
        setSim(2, 56, {loops56});
        ASSERT_TRUE(polled(1, 16, state));
        ASSERT_TRUE(polled(1, 56, loops56));
    }
};

TEST_F(AstrelLoopTest, SetpointWithTwoDecimalsReachesRegister62) {
    view->tick();
    EXPECT_EQ(view->spLed->text(), QStringLiteral("3.00"));
    EXPECT_EQ(view->chnLab->text(), QStringLiteral("Chamber PV"));
    view->onSpDisplayClicked();
    enter(view->spSet, QStringLiteral("80.07"));
    EXPECT_FALSE(view->spSet->isVisible());
    // At two decimals 80.07 goes out as 80.07 x 100 = 8007. The exact compare catches a conversion
    // that ends one count off.
    ASSERT_TRUE(waitFor([&] { return simWord(2, 62) == 8007; }));
    EXPECT_EQ(services->comms->previousSP, 3.0);
    // The write completion takes the value over before the next poll.
    ASSERT_TRUE(waitFor([&] { return services->comms->tag(tagcol::LiveValue, 61).toString() == QLatin1String("80.07"); }));
}

// At a scale of 0.001 the entry 40 becomes 40000, above 32767, the largest signed 16-bit value.
// The scale is changed after the window has opened, so the point is selected again before the
// entry is used.
TEST_F(AstrelLoopTest, ASetpointBeyondSixteenBitsIsRefusedAndNothingSent) {
    thumbfix::tag(1, 1, {QStringLiteral("Chamber SP"), 0.001, 1000, -100, 200, QStringLiteral("3.000")});
    thumbfix::tag(1, 0, {QStringLiteral("Chamber PV"), 0.001, 1000, -100, 200});
    view->selectFacePoint(0);
    view->onSpDisplayClicked();
    enter(view->spSet, QStringLiteral("40"));
    ASSERT_EQ(boxTexts(), QStringList{QStringLiteral("The value is out of the range the device can hold.\r\nNothing was sent.")});
    // A write would show up only after a moment, so the test gives it 300 ms before it checks that
    // there is none.
    QTest::qWait(300);
    EXPECT_TRUE(singleWrites(2).isEmpty());
}

// Loop 2 is bit 1, value 2. Register 10 holds 5 (binary 101), so flipping the bit gives 7 and
// leaves loops 1 and 3 as they were. The flip starts from the polled word, hence the wait before
// each toggle.
TEST_F(AstrelLoopTest, AutoManualFlipsTheLoopBitOfTheWordAsPolled) {
    setSim(2, 10, {5});
    ASSERT_TRUE(polled(1, 10, 5));
    view->selectFacePoint(3);  // Humidity PV: loop 2
    nextAnswer = msg::Yes;
    view->toggleLoopBit(false);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Inititate Manual Operation for \r\nHumidity PV?"));
    ASSERT_TRUE(waitFor([&] { return simWord(2, 10) == 7; }));
    // Bit 15 stays and the word goes out negative.
    setSim(2, 11, {0x8000});
    // The same 16 bits read differently on the two sides: 0x8000 in the simulator is polled as
    // -32768. With bit 1 set it becomes 0x8002, which is recorded as the signed write -32766.
    ASSERT_TRUE(polled(1, 11, -32768));
    view->toggleLoopBit(true);
    ASSERT_TRUE(waitFor([&] { return simWord(2, 11) == 0x8002; }));
    EXPECT_EQ(singleWrites(2).last(), (std::pair<int, int>{11, -32766}));
}

// Each case puts the controller in a state that forbids one command. State 8 is a running profile
// and 4 is hold; 1 in register 56 marks loop 1 as profiled, and 1 in register 12 marks it as
// on/off controlled.
TEST_F(AstrelLoopTest, GuardsRefuseAndSendNothing) {
    struct Case {
        const char* what;
        int state, loops56, onOff12;
        std::function<void(frm_MainFacePlate&)> act;
        QString message;
    };
    const QString runMode = QStringLiteral("Oven is in profile run mode!\r\nPC function can not be initiated in this mode.");
    const QString spLock = QStringLiteral("Loop SP/events can not be changed when profile\r\nis running unless profile is in hold!");
    const Case cases[] = {
        {"auto/manual in run mode", 8, 0, 0, [](frm_MainFacePlate& w) { w.toggleLoopBit(false); }, runMode},
        {"auto-tune in hold", 4, 0, 0, [](frm_MainFacePlate& w) { w.toggleLoopBit(true); }, runMode},
        {"SP of a profiled loop", 8, 1, 0, [](frm_MainFacePlate& w) { w.onSpDisplayClicked(); }, spLock},
        {"events of a profiled loop", 8, 1, 0, [](frm_MainFacePlate& w) { w.updateEvents(); }, spLock},
        {"on/off control", 0, 0, 1, [](frm_MainFacePlate& w) { w.toggleLoopBit(false); },
         QStringLiteral("Loop is programmed for on/off control, Auto/Manual is not available.")},
        {"%Out in automatic", 0, 0, 0, [](frm_MainFacePlate& w) { w.onOutDisplayClicked(); },
         QStringLiteral("Manual mode must be enabled to\r\naccess loop output control.")},
    };
    // All three registers are set for each case, zeros included, so no case inherits a block from
    // the one before.
    for (const Case& c : cases) {
        simState(c.state, c.loops56);
        setSim(2, 12, {c.onOff12});
        ASSERT_TRUE(polled(1, 12, c.onOff12));
        view->selectFacePoint(0);
        boxes.clear();
        // Yes is the prepared answer, so a command that got past its guard would be confirmed and
        // would show up as a write.
        nextAnswer = msg::Yes;
        c.act(*view);
        EXPECT_EQ(boxTexts(), QStringList{c.message}) << c.what;
        EXPECT_FALSE(view->spSet->isVisible()) << c.what;
    }
    // SP entry stays open in hold even for a profiled loop.
    simState(4, 1);
    view->onSpDisplayClicked();
    EXPECT_TRUE(view->spSet->isVisible());
    // This one check covers the writes of the whole test, the loop above included.
    QTest::qWait(300);
    EXPECT_TRUE(singleWrites(2).isEmpty());
}

// With the four rights withdrawn, the four actions must give four refusals. The rights go
// together, so the test does not show which one guards which action. The setpoint entry still
// opens, as enter() requires.
TEST_F(AstrelLoopTest, RightsRefusalSendsNothing) {
    securityCls& s = *services->security;
    s.Enable21Cfr = true;
    s.CurUserLevel = 1;
    for (int r : {9, 10, 87, 88}) s.setOperArray(r, false);
    nextAnswer = msg::Yes;
    view->onSpDisplayClicked();
    enter(view->spSet, QStringLiteral("50"));
    view->toggleLoopBit(false);
    view->toggleLoopBit(true);
    view->updateEvents();
    EXPECT_EQ(boxTexts().count(QStringLiteral("Access denied to operator level security!")), 4);
    QTest::qWait(300);
    EXPECT_TRUE(singleWrites(2).isEmpty());
}

TEST_F(AstrelLoopTest, EventsOneAndThreeWriteFiveThenZero) {
    QTreeWidget* events = view->eventView;
    clickCheckBox(events, events->model()->index(0, 0));
    clickCheckBox(events, events->model()->index(2, 0));
    QTest::mouseClick(view->evUpdateBtn, Qt::LeftButton);
    // Event n is bit n - 1: events 1 and 3 make 1 + 4 = 5. Both words are written, the second even
    // though it is 0.
    ASSERT_TRUE(waitFor([&] { return singleWrites(2).size() == 2; }));
    EXPECT_EQ(singleWrites(2), (QList<std::pair<int, int>>{{13, 5}, {14, 0}}));
    // The icons follow the device: events 1 and 3 on.
    ASSERT_TRUE(polled(1, 13, 5));
    // The lamps are redrawn on a tick, so the new word has to be polled first.
    view->tick();
    EXPECT_EQ(frm_MainFacePlate::lampOf(view->eventView->topLevelItem(0)), frm_MainFacePlate::kLampOn);
    EXPECT_EQ(frm_MainFacePlate::lampOf(view->eventView->topLevelItem(1)), frm_MainFacePlate::kLampOff);
    // An event that is not enabled cannot be ticked.
    services->ctrlData->optionEnable[1][4] = QStringLiteral("0");
    clickCheckBox(events, events->model()->index(4, 0));
    EXPECT_EQ(view->eventView->topLevelItem(4)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(boxTexts().last(), QStringLiteral("Event has not been enabled for\r\nsystem and can not be selected!"));
}

// Register 106 holds tenths: -123 shows as -12.3. The value belongs to tag row 45 but is row 6 of
// the grid, because the grid lists only named tags. Loop number 99 marks a point without a loop:
// its setpoint stays blank, and loop commands return without a message.
TEST_F(AstrelLoopTest, MonitorPointShowsItsOwnValueAndIgnoresLoopCommands) {
    setSim(2, 106, {-123});
    ASSERT_TRUE(waitFor([&] { return services->comms->tag(tagcol::LiveValue, 60 + 45).toString() == QLatin1String("-12.3"); }));
    view->selectFacePoint(6);
    EXPECT_EQ(view->f_pointLoop, 99);
    view->tick();
    EXPECT_EQ(view->pvLed->text(), QStringLiteral("-12.3"));
    EXPECT_EQ(view->spLed->text(), QString());
    view->toggleLoopBit(false);
    view->onSpDisplayClicked();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(view->spSet->isVisible());
    EXPECT_EQ(view->pointsGrid->item(6, 0)->text(), QStringLiteral("-12.3"));
}

TEST_F(AstrelLoopTest, OfflineDeviceIsNamedInTheStatusBar) {
    view->tick();
    EXPECT_EQ(view->StatusBar1->currentMessage(), QStringLiteral("Device Overview"));
    // Register 1 was polled as 1 in SetUp; 0 there is what the view reports as offline.
    setSim(2, 1, {0});
    ASSERT_TRUE(polled(1, 1, 0));
    view->tick();
    EXPECT_EQ(view->StatusBar1->currentMessage(), QStringLiteral("Device Is In Offline Mode."));
}

// The detail view's audited writes, none of which the controller ever gets: each keeps its audit
// line and gets one more saying so, with the node silent and with the line gone.
TEST_F(AstrelLoopTest, WritesThatNeverReachTheControllerAreFollowedByAFailureLine) {
    securityCls& s = *services->security;
    s.Enable21Cfr = true;
    s.AuditOn = true;
    s.CurUserLevel = 1;
    s.CurUserFullName = QStringLiteral("Ann Operator");
    for (int r : {9, 10, 13}) s.setOperArray(r, true);
    QDir().mkpath(projectPath(QStringLiteral("Audit")));
    // Register 56 stays 0, so no loop counts as profiled and the running schedule does not block
    // the setpoint and event changes.
    simState(8);  // a schedule running: Hold is offered
    // A missing file counts as no lines, which is the state right after each removal below.
    const auto audit = [&] { return textfile::readLines(s.auditPath()).value_or(QStringList()); };
    nextAnswer = msg::Yes;
    const struct {
        const char* what;
        std::function<void()> act;
        const char* change;
    } writes[] = {
        {"the setpoint",
         [&] {
             view->onSpDisplayClicked();
             enter(view->spSet, QStringLiteral("50"));
         },
         "SP change to Chamber PV from "},
        {"the events",
         [&] {
             clickCheckBox(view->eventView, view->eventView->model()->index(1, 0));
             QTest::mouseClick(view->evUpdateBtn, Qt::LeftButton);
         },
         "Updated system events"},
        {"hold", [&] { QTest::mouseClick(view->profHoldBtn, Qt::LeftButton); }, "Hold schedule "},
    };
    const struct {
        const char* way;
        std::function<void()> cut;
    } ways[] = {
        {"the node silent", [&] { ASSERT_EQ(sim->command(QStringLiteral("silent 2 on")), QStringLiteral("ok")); }},
        {"the line gone", [&] { sim.reset(); }},
    };
    // The order of the two ways matters: the first still gives the simulator a command, the second
    // destroys it.
    for (const auto& way : ways) {
        way.cut();
        for (const auto& c : writes) {
            SCOPED_TRACE(std::string(way.way) + ", " + c.what);
            // Starting without a file makes the count of two lines belong to this one write.
            QFile::remove(s.auditPath());
            boxes.clear();
            c.act();
            // The failure line comes only when the write has been given up, so the wait needs both
            // an idle queue and the second line.
            ASSERT_TRUE(waitFor([&] { return !services->comms->writeQueueActive() && audit().size() >= 2; }))
                << audit().join('\n').toStdString();
            const QStringList lines = audit();
            ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
            // Fields 2 and 3 are the user and the device. The text runs from field 4 to the end of
            // the line, so commas inside it are kept. The second line must repeat that text in
            // full, under the system's name instead of the operator's.
            const QString change = lines[0].section(QLatin1Char(','), 4);
            EXPECT_EQ(lines[0].section(QLatin1Char(','), 2, 3), QStringLiteral("Ann Operator,Oven"));
            EXPECT_TRUE(change.startsWith(QLatin1String(c.change))) << change.toStdString();
            EXPECT_EQ(lines[1].section(QLatin1Char(','), 2, 3), QStringLiteral("Kestova System,Oven"));
            EXPECT_TRUE(lines[1].section(QLatin1Char(','), 4).startsWith(change + QStringLiteral(": the write to the controller failed. ")))
                << lines[1].toStdString();
        }
    }
}
