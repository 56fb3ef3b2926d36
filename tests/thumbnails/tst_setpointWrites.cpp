// Setpoints committed in a bank window's entry, end to end against the controller simulator.
#include "ThumbFixture.h"
#include "comms/PollingFixture.h"
#include "comms/replyDecoder.h"

#include "platform/files/TextFile.h"
#include "security/securityCls.h"
#include "thumbnails/ClickLabel.h"
#include "thumbnails/SetpointEntry.h"
#include "thumbnails/SetpointWriteRule.h"
#include "thumbnails/frmMainDisplay.h"

#include <QComboBox>
#include <QDir>

using thumbfix::Tag;

namespace {
// One register write as the simulator received it. The value is the unsigned 16-bit word, so a
// negative setpoint shows as its two's complement: -2.5 at ten counts per unit is -25, seen here
// as 65536 - 25 = 65511.
struct Wire {
    int node, addr, value;
    bool operator==(const Wire&) const = default;
};
// Lets GoogleTest print a mismatch as node@address=value instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Wire& w) { return o << w.node << "@" << w.addr << "=" << w.value; }
}  // namespace

class SetpointWireTest : public PollingTest {
protected:
    // Bank 1: Astrel, Astrel (type 19), Quillon SV, 530 Series analog; bank 2: 530 Series
    // temperature, T-Series (8 and 9) and a "Not Used" device.
    void SetUp() override {
        PollingTest::SetUp();
        // The list pairs node with device type, and nodes count from 1 while devices count from 0.
        // The device calls below must repeat the same types: "2:19" is device 1 with type 19.
        start(QStringLiteral("1:0,2:19,3:18,4:3,5:2,6:8,7:9,8:1"));
        engine->setDecoder(&decodePollReply);  // the station's own decoding into rawRegisterImage
        const Tag pv{"PV", 0.1, 10, -5000, 5000};
        thumbfix::device(0, 0, QStringLiteral("Oven"));
        thumbfix::tag(0, 0, {"Zone 1", 0.1, 10});
        thumbfix::tag(0, 1, {"Zone 1 SP", 0.1, 10, -5000, 5000, 20});
        thumbfix::tag(0, 3, {"Zone 2", 0.1, 1});
        thumbfix::tag(0, 4, {"Zone 2 SP", 0.1, 1, -5000, 5000, 20});
        thumbfix::device(1, 19, QStringLiteral("Chamber"));
        // A loop takes three rows: its value at offset 0, 3 or 6 and its setpoint one row further
        // on. Here just loop 3 gets a named setpoint, at offset 7.
        for (int o : {0, 3, 6}) thumbfix::tag(1, o, {QStringLiteral("Loop %1").arg(o / 3 + 1), 0.1, 10});
        thumbfix::tag(1, 7, {"Loop 3 SP", 0.1, 10, -5000, 5000, 20});
        thumbfix::device(2, 18, QStringLiteral("SV"));
        for (int o : {0, 3, 6}) thumbfix::tag(2, o, {QStringLiteral("SV %1").arg(o / 3 + 1), 1, 1});
        thumbfix::tag(2, 4, {"SV 2 SP", 1, 1, -5000, 5000, 20});
        thumbfix::tag(2, 7, {"SV 3 SP", 1, 1, -5000, 5000, 20});
        thumbfix::device(3, 3, QStringLiteral("Bath"));
        thumbfix::tag(3, 0, pv);  // first row factor 0.1: write scale 10
        thumbfix::tag(3, 1, {"Bath SP", 0.1, 1, -5000, 5000, 20});
        thumbfix::device(4, 2, QStringLiteral("Furnace"));
        thumbfix::tag(4, 0, {"PV", 1, 1});  // factor 1 of a temperature type: write scale 10
        thumbfix::tag(4, 1, {"Furnace SP", 0.1, 1, -5000, 5000, 20});
        thumbfix::device(5, 8, QStringLiteral("T8"));
        thumbfix::tag(5, 0, {"PV", 0.01, 1});
        thumbfix::tag(5, 1, {"T8 SP", 0.01, 1, -5000, 5000, 20});
        thumbfix::device(6, 9, QStringLiteral("T9"));
        thumbfix::tag(6, 0, {"PV", 1, 1});
        // The setpoint row has factor 0.1 but the value row above has 1. The expected word for 2.5
        // is 2, not 25, which shows that the scale is taken from the value row.
        thumbfix::tag(6, 1, {"T9 SP", 0.1, 1, -5000, 5000, 20});
        thumbfix::device(7, 1, QStringLiteral("Unused"));
        thumbfix::tag(7, 0, pv);
        thumbfix::tag(7, 1, {"SP", 0.1, 1, -5000, 5000, 20});
        for (int n : {6, 7}) ASSERT_EQ(sim->command(QStringLiteral("set %1 r133 4").arg(n)), QStringLiteral("ok"));  // stopped
        // Each window covers four devices and is told the index of its first one, 0 or 4. The
        // division and remainder by 4 in commit() depend on this layout.
        for (int b = 0; b < 2; ++b) {
            banks[b] = std::make_unique<frmMainDisplay>();
            banks[b]->controllerBank = int16_t(4 * b);
            banks[b]->setFormObjects();
            banks[b]->show();
        }
        // Register 133 of a T-Series node arrives at index 4 of the image. The tests must not
        // start before both stopped states are there, since a click on a status not yet polled
        // could be refused as a running profile.
        pollUntil([&] { return raw(5, 4) == 4 && raw(6, 4) == 4; });
    }
    void TearDown() override {
        // Members are destroyed only after TearDown has returned, so without this the windows
        // would outlive what the base class takes down.
        for (auto& b : banks) b.reset();
        PollingTest::TearDown();
    }
    int16_t raw(int d, int k) const { return services->comms->rawRegisterImage[d][k]; }
    // Polls until the simulator's registers show in rawRegisterImage.
    void pollUntil(const std::function<bool()>& seen) {
        timer.start();
        ASSERT_TRUE(waitFor(seen));
        timer.stop();
        // Stopping the timer starts no further poll but does not end one already on the line.
        // Waiting for it keeps a late reply from changing the image during the test. A failed
        // assertion here leaves this helper only, not the calling test.
        ASSERT_TRUE(waitFor([&] { return !read->transactionBusy(); }));
    }
    // Chooses loop `item` of panel k, clicks its setpoint and commits `text` with Enter.
    bool commit(int device, int item, const QString& text) {
        frmMainDisplay& w = *banks[device / 4];
        const int k = device % 4;
        w.DeviceSelect[k]->setCurrentIndex(item);
        QTest::mouseClick(w.tempSP[k], Qt::LeftButton);
        // A hidden entry after the click means that the edit was refused, so there is nothing to
        // type into.
        if (w.SPwrite->isHidden()) return false;
        w.SPwrite->selectAll();
        QTest::keyClicks(w.SPwrite, text);
        QTest::keyClick(w.SPwrite, Qt::Key_Return);
        // Waits until the write queue is idle. This also holds when nothing was queued, so true
        // does not prove that a write was sent; the tests check writes() or the message boxes for
        // that.
        return waitFor([&] { return !comms().writeQueueActive() && !comms().lastWriteComplete; });
    }
    QList<Wire> writes() const {
        QList<Wire> out;
        // Function code 6 is the Modbus write of a single register. The filter drops the polling
        // reads and keeps the writes in the order in which they arrived.
        for (const QJsonObject& r : sim->requests())
            if (r[QStringLiteral("fc")].toInt() == 6)
                out << Wire{r[QStringLiteral("node")].toInt(), r[QStringLiteral("addr")].toInt(), r[QStringLiteral("value")].toInt()};
        return out;
    }
    std::unique_ptr<frmMainDisplay> banks[2];
};

TEST_F(SetpointWireTest, CommittedSetpointsArriveAtTheirRegistersAsRawWords) {
    // Zone 1 and Zone 2 of device 0 share the factor 0.1 and differ in the figure after it, 10 or
    // 1, which is why 100.5 goes out as 1005 but 12.5 as 12. For the type 3 device the word also
    // carries an offset: 25.5 becomes 255 + 19999 = 20254.
    const struct {
        int device, item;
        QString text;
        std::optional<Wire> wire;                // nothing sent when empty
        SetpointWriteRule::Refusal why = SetpointWriteRule::Refusal::None;
    } cases[] = {
        {0, 0, "100.5", Wire{1, 61, 1005}},
        {0, 1, "12.5", Wire{1, 64, 12}},  // halves go to the even neighbour
        {0, 1, "13.5", Wire{1, 64, 14}},
        {1, 2, "-2.5", Wire{2, 67, 65511}},
        {2, 1, "55", Wire{3, 41, 55}},
        {2, 2, "5", std::nullopt, SetpointWriteRule::Refusal::NotASetpoint},
        {3, 0, "25.5", Wire{4, 0, 20254}},
        {4, 0, "1276.8", Wire{5, 0, 32767}},  // 12768 + 19999: the last value that fits
        {4, 0, "1276.9", std::nullopt, SetpointWriteRule::Refusal::OutOfRange},
        {5, 0, "1.5", Wire{6, 0, 150}},
        {6, 0, "2.5", Wire{7, 0, 2}},
        {7, 0, "3", std::nullopt, SetpointWriteRule::Refusal::NoRule},
    };
    QList<Wire> expected;
    QStringList messages;
    for (const auto& c : cases) {
        // Refused values pass this assertion too, because the entry did open and the queue is idle
        // afterwards.
        ASSERT_TRUE(commit(c.device, c.item, c.text)) << c.device << " " << c.text.toStdString();
        if (c.wire) expected << *c.wire;
        if (!c.wire) messages << SetpointWriteRule::refusalText(c.why);
    }
    // Reaching the expected count is not enough, as a surplus write could still follow. The list
    // is therefore compared only after the line has settled, and the comparison covers order and
    // count as well.
    ASSERT_TRUE(waitFor([&] { return writes().size() >= expected.size() && !comms().writeQueueActive(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(writes(), expected);
    QStringList shown;
    for (const auto& b : boxes) shown << b.text;
    EXPECT_EQ(shown, messages);
}

TEST_F(SetpointWireTest, NothingArrivesInSimulationOrWhileAWriteIsUnderWay) {
    comms().simActive = true;
    ASSERT_TRUE(commit(0, 0, "50"));
    // Simulation is switched off before the check, so a write that had merely been held back could
    // still go out and would be found.
    comms().simActive = false;
    EXPECT_FALSE(comms().writeQueueActive());  // dropped at once
    ASSERT_TRUE(settled());
    EXPECT_TRUE(writes().isEmpty());

    // The slow answer from node 1 keeps the first write unfinished while the second is committed.
    ASSERT_EQ(sim->command(QStringLiteral("delay 1 300")), QStringLiteral("ok"));
    frmMainDisplay& w = *banks[0];
    w.DeviceSelect[0]->setCurrentIndex(0);
    QTest::mouseClick(w.tempSP[0], Qt::LeftButton);
    for (const char* text : {"60", "70"}) {  // the second commit finds the first still on the wire
        w.SPwrite->selectAll();
        QTest::keyClicks(w.SPwrite, QString::fromLatin1(text));
        QTest::keyClick(w.SPwrite, Qt::Key_Up);  // an arrow step commits and keeps the entry open
        ASSERT_FALSE(w.SPwrite->isHidden());
    }
    ASSERT_TRUE(waitFor([&] { return !comms().writeQueueActive() && !comms().lastWriteComplete; }));
    ASSERT_TRUE(settled());
    // The second commit, 70 stepped up to 71, would have shown as 710. Its absence proves that it
    // was dropped and not queued behind the first.
    EXPECT_EQ(writes(), (QList<Wire>{{1, 61, 610}}));  // 60 stepped up to 61
}

TEST_F(SetpointWireTest, ScheduleRunningInTheControllerRefusesTheEdit) {
    // Register 56 is a bit mask of the loops in the profile: 2 is the bit of loop 2, so loop 1 of
    // the same device stays editable in the cases below.
    ASSERT_EQ(sim->command(QStringLiteral("set 1 r56 2")), QStringLiteral("ok"));  // loop 2 takes part
    ASSERT_EQ(sim->command(QStringLiteral("set 1 r39 1")), QStringLiteral("ok"));
    ASSERT_EQ(sim->command(QStringLiteral("set 3 r39 2")), QStringLiteral("ok"));   // SV held
    ASSERT_EQ(sim->command(QStringLiteral("set 6 r133 1")), QStringLiteral("ok"));  // T-Series running
    pollUntil([&] { return raw(0, 55) == 2 && raw(0, 38) == 1 && raw(2, 38) == 2 && raw(5, 4) == 1; });
    const QString unlessHeld = QStringLiteral("Loop SP can not be changed when profile\r\nis running unless profile is in hold!");
    const QString running = QStringLiteral("Loop SP can not be changed when profile\r\nis running!");
    const struct {
        int device, item;
        QString message;
    } cases[] = {{0, 1, unlessHeld}, {0, 0, {}}, {2, 1, running}, {5, 0, running}, {6, 0, {}}};
    // Device 0 is refused for loop 2 alone. Device 2 is refused even though its profile is held,
    // and so gets the message without the hold exception. Device 6 keeps the stopped state from
    // SetUp and opens.
    for (const auto& c : cases) {
        // Cleared for each case so that boxes[0] can only come from this click.
        boxes.clear();
        frmMainDisplay& w = *banks[c.device / 4];
        const int k = c.device % 4;
        w.DeviceSelect[k]->setCurrentIndex(c.item);
        QTest::mouseClick(w.tempSP[k], Qt::LeftButton);
        EXPECT_EQ(w.SPwrite->isHidden(), !c.message.isEmpty()) << c.device;
        EXPECT_EQ(boxes.isEmpty() ? QString() : boxes[0].text, c.message) << c.device;
        QTest::keyClick(w.SPwrite, Qt::Key_Return);  // closes an open entry without a commit
    }
    EXPECT_TRUE(writes().isEmpty());
}

// A setpoint the controller never gets keeps its audit line, and the line after it says so, for
// each family a bank writes to: with every node silent, then with the line gone.
TEST_F(SetpointWireTest, ASetpointThatNeverReachesTheControllerIsFollowedByAFailureLine) {
    securityCls& s = *services->security;
    s.Enable21Cfr = true;
    s.AuditOn = true;
    s.CurUserLevel = 1;
    s.CurUserFullName = QStringLiteral("Ann Operator");
    // Right 9 allows setpoint changes; without it the edit would be denied and no write attempted.
    s.setOperArray(9, true);
    QDir().mkpath(projectPath(QStringLiteral("Audit")));
    // Reads the file anew at each call; a file that can't be read counts as having no lines.
    const auto audit = [&] { return textfile::readLines(s.auditPath()).value_or(QStringList()); };
    const struct {
        int device, item;
        const char* text;
        const char* change;
    } writes[] = {
        {0, 0, "40", "Oven,SP change to Zone 1 SP from "},
        {3, 0, "30", "Bath,SP change to Bath SP from "},
        {5, 0, "2", "T8,SP change to T8 SP from "},
    };
    const struct {
        const char* way;
        std::function<void()> cut;
    } ways[] = {
        {"every node silent",
         [&] {
             for (int n : {1, 4, 6}) ASSERT_EQ(sim->command(QStringLiteral("silent %1 on").arg(n)), QStringLiteral("ok"));
         }},
        {"the line gone", [&] { sim.reset(); }},
    };
    for (const auto& w : ways) {
        w.cut();
        for (const auto& c : writes) {
            SCOPED_TRACE(std::string(w.way) + ", device " + std::to_string(c.device));
            // Starting without a file makes the count of two lines hold for this one case.
            QFile::remove(s.auditPath());
            ASSERT_TRUE(commit(c.device, c.item, QString::fromLatin1(c.text)));
            const QStringList lines = audit();
            ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
            // From the fourth field to the end, so the comma between device name and text stays
            // in. The old value is left open by checking just the start and the end.
            const QString change = lines[0].section(QLatin1Char(','), 3);
            EXPECT_TRUE(change.startsWith(QLatin1String(c.change)) && change.endsWith(QStringLiteral(" to ") + QLatin1String(c.text)))
                << change.toStdString();
            EXPECT_EQ(lines[0].section(QLatin1Char(','), 2, 2), QStringLiteral("Ann Operator"));
            // The change is logged under the operator's name, the failure under the system's. The
            // failure line repeats the whole change before its reason, so it can be matched to the
            // line above.
            EXPECT_EQ(lines[1].section(QLatin1Char(','), 2, 2), QStringLiteral("Kestova System"));
            EXPECT_TRUE(lines[1].section(QLatin1Char(','), 3).startsWith(change + QStringLiteral(": the write to the controller failed. ")))
                << lines[1].toStdString();
        }
    }
}
