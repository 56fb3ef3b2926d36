// The loop-tuning window end to end against the controller simulator: reading and writing the
// tuning registers, the setpoint, autotune, failures, and its tuning files.
#include "comms/PollingFixture.h"

#include "core/fileIoCls.h"
#include "platform/charts/ChartView.h"
#include "platform/widgets/CommonDialog.h"
#include "platform/widgets/InstrLamp.h"
#include "platform/widgets/InstrNumberBox.h"
#include "platform/widgets/InstrSevenSeg.h"
#include "platform/files/TextFile.h"
#include "security/securityCls.h"
#include "trends/TuneLink.h"
#include "trends/loopTuningMap.h"
#include "trends/frmTuneSettings.h"
#include "trends/trendMenu.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

#include <cmath>

namespace {
// One register write as the simulator logged it. `addr` counts from 0, one less than the register
// number, and `value` is the unsigned 16-bit word, so a written -25 has to be compared as 65511.
struct Wire {
    int addr, value;
    bool operator==(const Wire&) const = default;
};
// Lets a failed comparison print a list of writes readably, such as 14=123, instead of as raw
// bytes.
std::ostream& operator<<(std::ostream& o, const Wire& w) { return o << w.addr << "=" << w.value; }
}  // namespace

class TuningTest : public PollingTest {
protected:
    // Node 1: 530 Series Temp; node 2: T Series Analog; node 3: 510 Series Analog.
    void SetUp() override {
        PollingTest::SetUp();
        // Each pair is node:type, and the types must agree with the firstRow() calls that follow.
        // Devices count from 0 and nodes from 1, so node 3 is device 2.
        start(QStringLiteral("1:2,2:9,3:5"));
        firstRow(0, 2, 1);
        firstRow(1, 9, 1);
        firstRow(2, 5, 0.1);
        area = std::make_unique<QMdiArea>();
        area->resize(1200, 900);
        area->show();
        w = trendmenu::onMnuTuneClick(*area, *bus, &item);
        ASSERT_TRUE(w);
        // With the timer off, onTick() and showAutotuneState() run only when a test calls them, so
        // point counts and lamp states don't depend on elapsed time.
        w->Timer1.setEnabled(false);  // the tests look at the tick themselves
    }
    // The dialog handler goes first because it may still refer to locals of the finished test. The
    // area and its window go before the base fixture, since the window was handed the bus.
    void TearDown() override {
        CommonDialog::setHandler({});
        area.reset();
        PollingTest::TearDown();
    }
    // Fills the tag rows of device `d`, which start at d * kTagsPerDevice. Type and on flag go
    // into every row of the device, the scale factor only into its first.
    void firstRow(int d, int type, double sf) {
        for (int o = 0; o < kTagsPerDevice; ++o) {
            comms().tag(tagcol::DeviceType, d * kTagsPerDevice + o) = type;
            comms().tag(tagcol::DeviceOn, d * kTagsPerDevice + o) = 1;
        }
        comms().tag(tagcol::ScaleFactor, d * kTagsPerDevice) = sf;
    }
    // Qt sends no activated() for an index set from code, so the device change is called directly.
    // This also works when the same index is chosen again after its scale factor changed, where
    // setCurrentIndex() does nothing.
    void choose(int listIndex) {
        w->ControlTuneSelect->setCurrentIndex(listIndex);
        w->chooseDevice(listIndex);
    }
    // Picks Modbus function 6, write single register, out of the simulator's request log. A write
    // answered with an exception still counts, because it is the request that is logged.
    QList<Wire> writesTo(int node) const {
        QList<Wire> out;
        for (const QJsonObject& r : requestsOf(node, 6)) out << Wire{r[QStringLiteral("addr")].toInt(), r[QStringLiteral("value")].toInt()};
        return out;
    }
    // Whatever was started before is on the wire by the time a read queued now completes.
    void settle() {
        // Uses the fixture's own read channel, not the window's. The read goes to node 1 and so
        // adds one request to that node's log, which tests counting all of its requests must allow
        // for.
        read->slaveAddress = 1;
        read->writeMode = 0;
        read->startRegister = 129;
        read->registerCount = 14;
        // The spy has to exist before the transaction starts, or a quick completion could go
        // unseen.
        QSignalSpy done(read, &ModbusChannel::readComplete);
        ASSERT_TRUE(read->startTransaction());
        ASSERT_TRUE(done.wait(5000));
    }
    // Turns the rights check on for a level 1 user who lacks right 25, the one both the tuning
    // write and the setpoint ask for.
    void denyRight25() {
        securityCls& s = *services->security;
        s.Enable21Cfr = true;
        s.CurUserLevel = 1;
        s.setRight(1, 25, false);
    }

    std::unique_ptr<QMdiArea> area;
    QAction item{QStringLiteral("Single &Loop Tuning")};
    // Turns null by itself when the window is deleted, which the closing test waits for.
    QPointer<frmTuneSettings> w;
};

TEST_F(TuningTest, TheListHoldsTheSingleLoopDevicesAndTheFirstIsChosen) {
    ASSERT_EQ(w->ControlTuneSelect->count(), 3);
    EXPECT_EQ(w->ControlTuneSelect->itemText(2), QStringLiteral("Dev3"));
    EXPECT_EQ(w->tuneDeviceIndex, 0);
    EXPECT_EQ(w->iPlotX->titleText(), QStringLiteral("Tuning for Dev1"));
    EXPECT_EQ(w->statusPanel->text(), QStringLiteral("Current File is:"));
    EXPECT_FALSE(item.isEnabled());
    choose(2);  // type 5 with factor 0.1
    // The top of the entry is the largest 16-bit word times the scale factor: 65535 x 0.1 =
    // 6553.5, shown with one decimal.
    EXPECT_DOUBLE_EQ(w->PBValueX1->maximum(), 6553.5);
    EXPECT_EQ(w->PBValueX1->precision(), 1);
    EXPECT_DOUBLE_EQ(w->RateValueX1->maximum(), 900);
    EXPECT_DOUBLE_EQ(w->CoolPBX1->minimum(), 1);
    EXPECT_DOUBLE_EQ(w->CoolPBX1->maximum(), 360);
    w->close();
    EXPECT_TRUE(item.isEnabled());
}

TEST_F(TuningTest, AReadShowsTheScaledValues) {
    // The simulator numbers registers from 1, so r11 is wire address 10. The dead band word
    // carries an offset of 19999: 20019 - 19999 = 20, which in tenths is 2.0.
    ASSERT_EQ(sim->command(QStringLiteral("set 1 r11 123 240 35 5 20019")), QStringLiteral("ok"));
    w->readTuneValues();
    ASSERT_TRUE(waitFor([&] { return w->ResetValueX1->value() == 240; }));
    EXPECT_DOUBLE_EQ(w->PBValueX1->value(), 12.3);
    EXPECT_DOUBLE_EQ(w->RateValueX1->value(), 3.5);
    EXPECT_DOUBLE_EQ(w->CoolPBX1->value(), 5);
    EXPECT_DOUBLE_EQ(w->dbX1->value(), 2.0);
    // All five values must come in one request, not one request per value.
    const auto reads = requestsOf(1, 3);
    ASSERT_EQ(reads.size(), 1);
    EXPECT_EQ(reads[0][QStringLiteral("addr")].toInt(), 10);
    EXPECT_EQ(reads[0][QStringLiteral("count")].toInt(), 5);
}

TEST_F(TuningTest, ATSeriesReadTakesCoolPbAndDeadBandFromTheEndOfItsBlock) {
    choose(1);
    // The block runs from r25 over 14 registers to r38. The first three values sit at its start
    // and the last two at r37 and r38, with unused registers between them.
    ASSERT_EQ(sim->command(QStringLiteral("set 2 r25 80 300 12")), QStringLiteral("ok"));
    ASSERT_EQ(sim->command(QStringLiteral("set 2 r37 7 -25")), QStringLiteral("ok"));
    w->readTuneValues();
    ASSERT_TRUE(waitFor([&] { return w->CoolPBX1->value() == 7; }));
    EXPECT_DOUBLE_EQ(w->PBValueX1->value(), 80);
    EXPECT_DOUBLE_EQ(w->dbX1->value(), -25) << "no offset, the device's write scale 1";
    EXPECT_EQ(requestsOf(2, 3)[0][QStringLiteral("count")].toInt(), 14);
}

TEST_F(TuningTest, AWriteSendsTheFiveRegistersInOrder) {
    choose(2);
    w->PBValueX1->setValue(12.3);
    w->ResetValueX1->setValue(240);
    w->RateValueX1->setValue(3.5);
    w->CoolPBX1->setValue(5);
    w->dbX1->setValue(2);
    w->writeTuneValues();
    EXPECT_EQ(w->statusPanel->text(), QStringLiteral("Writing tune values. Please wait..."));
    ASSERT_TRUE(waitFor([&] { return !w->link->writeBusy(); }));
    // The factor 0.1 turns 12.3 into 123, and the dead band 2 becomes 20 + 19999 = 20019. The
    // addresses jump from 16 to 31, so the values can't share one contiguous block.
    EXPECT_EQ(writesTo(3), (QList<Wire>{{14, 123}, {15, 240}, {16, 35}, {31, 5}, {32, 20019}}));
    EXPECT_EQ(w->statusPanel->text(), QStringLiteral("Current File is: "));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(TuningTest, AFailedSecondRegisterIsReportedOnceAndTheRestStillGoOut) {
    choose(2);
    // r16 is wire address 15, the reset value and second of the five. The three writes after it
    // must still go out, yet only one message may appear.
    ASSERT_EQ(sim->command(QStringLiteral("exceptionat 3 r16 3")), QStringLiteral("ok"));
    w->writeTuneValues();
    ASSERT_TRUE(waitFor([&] { return !w->link->writeBusy(); }));
    EXPECT_EQ(writesTo(3).size(), 5);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Error during write of tuning values.\r\n\r\nMake sure write values are within\r\n"
                                            "controller tuning value limits."));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Loop Tuning"));
    EXPECT_EQ(w->statusPanel->text(), QStringLiteral("Current File is: "));
}

TEST_F(TuningTest, AValueThatDoesNotFitRefusesTheWholeWrite) {
    choose(2);
    // The entry accepts 4000, as its maximum is 6553.5, so the refusal has to come from the write
    // itself: 4000 / 0.1 = 40000, past the signed limit of 32767.
    w->PBValueX1->setValue(4000);  // x 10 is beyond 16 bits
    w->writeTuneValues();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Nothing was written.")));
    // That nothing was sent can be told only once anything queued earlier would have reached the
    // simulator.
    settle();
    EXPECT_TRUE(writesTo(3).isEmpty());
}

TEST_F(TuningTest, WithoutRight25NothingIsWritten) {
    denyRight25();
    w->writeTuneValues();
    w->setpointCommit(100.0);
    // One message for each refused action, the tuning write and the setpoint.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Access denied to operator level security!"));
    settle();
    EXPECT_TRUE(writesTo(1).isEmpty());
}

TEST_F(TuningTest, DuringAScheduleTransferNothingIsReadOrWritten) {
    comms().profWriteActive = true;
    w->readTuneValues();
    w->writeTuneValues();
    // The flag doesn't hold back the fixture's own channel, so exactly one request on node 1 shows
    // that the window sent none. The window also stays silent about it.
    settle();
    EXPECT_EQ(requestsOf(1).size(), 1) << "only the settling read";
    EXPECT_TRUE(writesTo(1).isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(TuningTest, TheSetpointGoesToRegisterOneRaw) {
    w->setpointCommit(100.0);
    ASSERT_TRUE(waitFor([&] { return writesTo(1).size() == 1; }));
    // On node 1 the setpoint goes out in tenths with the offset: 100.0 becomes 1000 + 19999 =
    // 20999. Node 2 has factor 1 and no offset, so there it is plain 100.
    EXPECT_EQ(writesTo(1)[0], (Wire{0, 20999}));
    // A setpoint is refused while another write is queued, so the first must be finished before
    // the second is tried.
    ASSERT_TRUE(waitFor([&] { return !comms().writeQueueActive(); }));
    choose(1);
    w->setpointCommit(100.0);
    ASSERT_TRUE(waitFor([&] { return writesTo(2).size() == 1; }));
    EXPECT_EQ(writesTo(2)[0], (Wire{0, 100}));
}

TEST_F(TuningTest, AutotuneStartsAndStopsByThePolledState) {
    w->autotuneClick();
    ASSERT_TRUE(waitFor([&] { return writesTo(1).size() == 1; }));
    EXPECT_EQ(writesTo(1)[0], (Wire{142, 26664}));
    EXPECT_EQ(sim->command(QStringLiteral("get 1 r142")), QStringLiteral("ok 2")) << "the controller shows it running";
    ASSERT_TRUE(waitFor([&] { return !comms().writeQueueActive(); }));
    // No poll updates the image here, so the running state is put in by hand. The next click must
    // then send the stop word 26661 instead of the start word 26664.
    comms().rawRegisterImage[0][5] = 2;  // as the poll would store it
    w->showAutotuneState();
    EXPECT_TRUE(w->AtActivate->lit());
    EXPECT_FALSE(w->PBValueX1->isEnabled());
    w->autotuneClick();
    ASSERT_TRUE(waitFor([&] { return writesTo(1).size() == 2; }));
    EXPECT_EQ(writesTo(1)[1], (Wire{142, 26661}));
}

TEST_F(TuningTest, AStaleReplyAfterADeviceChangeIsDropped) {
    ASSERT_EQ(sim->command(QStringLiteral("set 1 r11 123 240 35 5 20019")), QStringLiteral("ok"));
    // The delay keeps the reply on its way while the device changes. Afterwards the entries must
    // show the new device's starting values, reset 0 and cool PB 1, not the 240 and 5 of node 1.
    ASSERT_EQ(sim->command(QStringLiteral("delay 1 300")), QStringLiteral("ok"));
    w->readTuneValues();
    choose(2);
    ASSERT_TRUE(waitFor([&] { return requestsOf(1, 3).size() == 1 && !w->link->readBusy(); }));
    EXPECT_EQ(w->ResetValueX1->value(), 0);
    EXPECT_EQ(w->CoolPBX1->value(), 1);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(TuningTest, EveryReadFailureIsReported) {
    ASSERT_EQ(sim->command(QStringLiteral("silent 1 on")), QStringLiteral("ok"));
    w->readTuneValues();
    ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty(); }));
    EXPECT_EQ(boxes[0].text, QStringLiteral("Error during read of tune values.\r\nPlease check control and try again."));
    EXPECT_EQ(w->CoolPBX1->value(), 1);
    boxes.clear();
    // No events run between these two calls, so the first read is still under way when the second
    // asks. The busy message therefore comes at once, ahead of the first read's timeout.
    w->readTuneValues();
    w->readTuneValues();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes[0].text, QStringLiteral("Busy reading from device, please try again."));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Read Tune"));
}

TEST_F(TuningTest, TuningFilesAreEncipheredAndADamagedOneSaysSo) {
    QDir().mkpath(projectPath(QStringLiteral("Tuning Files")));
    const QString path = projectPath(QStringLiteral("Tuning Files/oven.tun"));
    // Saving and opening both get this path, without a dialog being shown.
    CommonDialog::setHandler([&](const CommonDialog&, bool) -> std::optional<QString> { return path; });
    w->PBValueX1->setValue(12.3);
    w->ResetValueX1->setValue(240);
    w->saveTuneFile();
    EXPECT_EQ(w->statusPanel->text(), QStringLiteral("Current File is: oven.tun"));
    const QStringList lines = textfile::readLines(path).value_or(QStringList{});
    // Each line is enciphered by itself, so single lines can be deciphered and checked. The
    // fallback to an empty list makes a missing file fail here.
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(services->fileIo->decryptData(lines[0]), QStringLiteral("12.3"));
    EXPECT_EQ(services->fileIo->decryptData(lines[8]), QStringLiteral("1000"));

    // Cleared so that a later 12.3 can only have come from the file.
    w->PBValueX1->setValue(0);
    w->openTuneFile();
    EXPECT_DOUBLE_EQ(w->PBValueX1->value(), 12.3);
    EXPECT_TRUE(boxes.isEmpty());

    // Leaves out the ninth line. The lines are applied as they are read, so the proportional band
    // from the first line is already set when the damage is found.
    ASSERT_TRUE(textfile::writeLines(path, lines.mid(0, 8)));
    w->PBValueX1->setValue(0);
    w->openTuneFile();
    EXPECT_DOUBLE_EQ(w->PBValueX1->value(), 12.3) << "lines before the damage are applied";
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Tune file is not compatible or damaged. Please select another file."));
    EXPECT_EQ(w->statusPanel->text(), QStringLiteral("Loop Tuning:"));
    EXPECT_TRUE(w->tuneFilePath.isEmpty());
}

TEST_F(TuningTest, TheTickSamplesPvSpAndOutputOfTheChosenDevice) {
    comms().tag(tagcol::LiveValue, 0) = 25.0;
    comms().tag(tagcol::LiveValue, 1) = 30.0;
    comms().tag(tagcol::LiveValue, 2) = QStringLiteral("bad");
    // With plotTrend 1 every second tick adds a point, so four ticks give two. The text that isn't
    // a number must plot as NaN, not as a false 0.
    w->plotTrend = 1;
    for (int t = 0; t < 4; ++t) w->onTick();
    EXPECT_EQ(w->iPlotX->pointCount(0), 2) << "one point every plotTrend + 1 ticks";
    EXPECT_EQ(w->iPlotX->point(1, 0).y(), 30.0);
    EXPECT_TRUE(std::isnan(w->iPlotX->point(2, 0).y()));
    EXPECT_EQ(w->CPV->value(), 25.0);
}

TEST_F(TuningTest, ClosingDuringAReadLeavesTheBusWorking) {
    ASSERT_EQ(sim->command(QStringLiteral("delay 1 300")), QStringLiteral("ok"));
    w->readTuneValues();
    w->close();
    // The pointer turns null once the window is deleted. The delayed reply must then do no harm:
    // the settling read still completes and no message appears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w; }, 5000));
    ASSERT_TRUE(waitFor([&] { return requestsOf(1, 3).size() == 1; }));
    settle();
    EXPECT_TRUE(boxes.isEmpty());
}

namespace {
// Finds a button's action by its tooltip and returns null if there is none, which the caller
// asserts on.
QAction* toolbarAction(QToolBar* bar, const QString& tip) {
    for (QAction* a : bar->actions())
        if (a->toolTip() == tip) return a;
    return nullptr;
}
}  // namespace

// Read, then Write with nothing edited, gives each controller back the words it holds, whatever
// the scale factor of its first row: every entry shows as many decimals as its value is written
// with, and a value beyond an entry's range is shown as the controller holds it.
TEST_F(TuningTest, ReadThenWriteSendsBackTheWordsRead) {
    // The words of PB, reset, rate, cool PB and dead band (the 530 and 510 with the offset).
    const struct {
        // `listIndex` is the place in the window's combo and also picks from `types`; `node` is
        // one more.
        int listIndex, node;
        double sf;
        // Written as signed numbers. A dead band of 20022 is 23 above the offset, shown as 23,
        // 2.3, 0.23 or 0.023 depending on the factor.
        std::array<int, 5> words;
        QString deadBand;  // as its entry shows it
    } cases[] = {
        {0, 1, 1, {123, 240, 35, 5, 20022}, QStringLiteral("2.3")},  // a temperature type: tenths
        {0, 1, 0.1, {123, 240, 35, 5, 20022}, QStringLiteral("2.3")},
        {0, 1, 0.01, {1234, 240, 35, 5, 20022}, QStringLiteral("0.23")},
        {0, 1, 0.001, {1234, 240, 35, 5, 20022}, QStringLiteral("0.023")},
        {1, 2, 1, {80, 300, 12, 7, -25}, QStringLiteral("-25")},
        {1, 2, 0.1, {80, 300, 12, 7, -25}, QStringLiteral("-2.5")},
        {1, 2, 0.01, {80, 300, 12, 7, -25}, QStringLiteral("-0.25")},
        {1, 2, 0.001, {80, 300, 12, 7, 23}, QStringLiteral("0.023")},
        {2, 3, 1, {1234, 240, 35, 5, 20022}, QStringLiteral("23")},
        {2, 3, 0.1, {1234, 240, 35, 5, 20022}, QStringLiteral("2.3")},
        {2, 3, 0.01, {1234, 240, 35, 5, 19976}, QStringLiteral("-0.23")},
        {2, 3, 0.001, {1234, 240, 35, 5, 20022}, QStringLiteral("0.023")},
        {2, 3, 1, {1234, 1200, 35, 0, 20049}, QStringLiteral("50")},  // reset, cool PB, dead band beyond their entries
        {1, 2, 1, {80, 300, 950, 7, 40}, QStringLiteral("40")},
    };
    const int types[] = {2, 9, 5};
    QAction* readButton = toolbarAction(w->Toolbar1, QStringLiteral("Read values from control"));
    QAction* writeButton = toolbarAction(w->Toolbar1, QStringLiteral("Write values to control"));
    ASSERT_TRUE(readButton && writeButton);
    for (const auto& k : cases) {
        const std::string which = "node " + std::to_string(k.node) + " factor " + std::to_string(k.sf);
        // The new factor has to be in the tag row before the device is chosen again.
        firstRow(k.node - 1, types[k.listIndex], k.sf);
        choose(k.listIndex);
        const tuning::Layout& l = tuning::layout(*tuning::groupOf(int16_t(types[k.listIndex])));
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(sim->command(QStringLiteral("set %1 r%2 %3").arg(k.node).arg(l.reg[size_t(i)]).arg(k.words[size_t(i)])),
                      QStringLiteral("ok"));
        // The log keeps growing over the cases and nodes come up repeatedly, so each case counts
        // from what was there before it.
        const int readsBefore = int(requestsOf(k.node, 3).size());
        QTest::mouseClick(w->Toolbar1->widgetForAction(readButton), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return requestsOf(k.node, 3).size() > readsBefore && !w->link->readBusy(); })) << which;
        QTest::qWait(50);  // the reply's event
        EXPECT_EQ(w->dbX1->text(), k.deadBand) << which;
        const int writesBefore = int(writesTo(k.node).size());
        QTest::mouseClick(w->Toolbar1->widgetForAction(writeButton), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return writesTo(k.node).size() == writesBefore + 5 && !w->link->writeBusy(); })) << which;
        const QList<Wire> sent = writesTo(k.node).mid(writesBefore);
        // The layout numbers registers from 1 and the wire from 0. The casts turn -25 into 65511,
        // as the log shows it.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(sent[i], (Wire{l.reg[size_t(i)] - 1, int(uint16_t(int16_t(k.words[size_t(i)])))})) << which << " value " << i;
        EXPECT_TRUE(boxes.isEmpty()) << which;
    }
}

// A setpoint the write path cannot send now is not audited either.
TEST_F(TuningTest, ASetpointThatCannotBeSentIsNotAudited) {
    securityCls& s = *services->security;
    s.Enable21Cfr = true;
    s.AuditOn = true;
    s.CurUserLevel = 1;
    // The right is granted, so only the states below can stop the setpoint.
    s.setRight(1, 25, true);
    QDir().mkpath(projectPath(QStringLiteral("Audit")));
    const std::function<void(bool)> states[] = {
        [&](bool on) { comms().simActive = on; },
        [&](bool on) { comms().profWriteActive = on; },
        [&](bool on) {
            if (on) {
                // Ends by itself, so switching this state off does nothing. It goes to node 2,
                // which is why only node 1 is checked for writes.
                comms().writeRegister[0] = 1;
                comms().writeValue[0] = 20999;
                comms().writeToController(2, 0, 1);  // a write to another node on its way
            }
        },
    };
    for (const auto& set : states) {
        // Each round starts from a state in which writing is possible, so a refusal comes from the
        // state just set.
        ASSERT_TRUE(waitFor([&] { return comms().canWriteNow(); }));
        set(true);
        QTest::mouseClick(w->CSP, Qt::LeftButton);
        ASSERT_TRUE(w->SPwrite->isVisible());
        w->SPwrite->selectAll();
        QTest::keyClicks(w->SPwrite, QStringLiteral("55"));
        QTest::keyClick(w->SPwrite, Qt::Key_Return);
        EXPECT_FALSE(w->SPwrite->isVisible());
        set(false);
    }
    settle();
    EXPECT_FALSE(QFile::exists(s.auditPath()));
    EXPECT_TRUE(writesTo(1).isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
}

// The setpoint and the tuning values, audited and then never taken by the controller: each keeps
// its audit line and gets one line more saying so, with the node silent and with the line gone.
TEST_F(TuningTest, WritesThatNeverReachTheControllerAreFollowedByAFailureLine) {
    securityCls& s = *services->security;
    s.Enable21Cfr = true;
    s.AuditOn = true;
    s.CurUserLevel = 1;
    s.CurUserFullName = QStringLiteral("Ann Operator");
    s.setRight(1, 25, true);
    QDir().mkpath(projectPath(QStringLiteral("Audit")));
    // A missing file reads as no lines, so the wait below simply goes on.
    const auto audit = [&] { return textfile::readLines(s.auditPath()).value_or(QStringList()); };
    QAction* writeValues = nullptr;
    for (QAction* a : w->findChildren<QAction*>())
        if (a->text() == QStringLiteral("Write values to control")) writeValues = a;
    ASSERT_NE(writeValues, nullptr);
    const struct {
        const char* what;
        std::function<void()> act;
        const char* device;
        const char* change;  // the start of the audited action
    } writes[] = {
        {"the setpoint",
         [&] {
             QTest::mouseClick(w->CSP, Qt::LeftButton);
             ASSERT_TRUE(w->SPwrite->isVisible());
             w->SPwrite->selectAll();
             QTest::keyClicks(w->SPwrite, QStringLiteral("56"));
             QTest::keyClick(w->SPwrite, Qt::Key_Return);
         },
         "Dev1", "SP change from "},
        {"the tuning values", [&] { writeValues->trigger(); }, "System", "Write Tune Values controller."},
    };
    const struct {
        const char* way;
        std::function<void()> cut;
    } ways[] = {
        {"the node silent", [&] { ASSERT_EQ(sim->command(QStringLiteral("silent 1 on")), QStringLiteral("ok")); }},
        {"the line gone", [&] { sim.reset(); }},
    };
    for (const auto& way : ways) {
        way.cut();
        for (const auto& c : writes) {
            SCOPED_TRACE(std::string(way.way) + ", " + c.what);
            // Starts each combination with an empty trail, so exactly two lines belong to it.
            QFile::remove(s.auditPath());
            boxes.clear();
            c.act();
            // The setpoint goes through the comms write queue and the tuning values through the
            // link, so both must be idle before the trail is judged.
            ASSERT_TRUE(waitFor([&] { return !comms().writeQueueActive() && !w->link->writeBusy() && audit().size() >= 2; }))
                << audit().join('\n').toStdString();
            // Leaves time for an unwanted third line to turn up.
            QTest::qWait(50);
            const QStringList lines = audit();
            ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
            // Takes everything from the fifth field on, so commas inside the action text are kept.
            // The failure line must repeat this text in full and stand under the system's name,
            // not the operator's.
            const QString change = lines[0].section(QLatin1Char(','), 4);
            EXPECT_EQ(lines[0].section(QLatin1Char(','), 2, 3), QStringLiteral("Ann Operator,") + QLatin1String(c.device));
            EXPECT_TRUE(change.startsWith(QLatin1String(c.change))) << change.toStdString();
            EXPECT_EQ(lines[1].section(QLatin1Char(','), 2, 3), QStringLiteral("Kestova System,") + QLatin1String(c.device));
            EXPECT_TRUE(lines[1].section(QLatin1Char(','), 4).startsWith(change + QStringLiteral(": the write to the controller failed. ")))
                << lines[1].toStdString();
            EXPECT_FALSE(boxes.isEmpty()) << "the user was told as before";
        }
    }
}
