// Schedule download and upload: the word conversions, and whole transfers against the
// controller simulator while the station polls it.
#include "AstrelFixture.h"

#include "astrel/ScheduleTransfer.h"
#include "astrel/profileCls.h"
#include "platform/files/TextFile.h"
#include "security/securityCls.h"

#include <QDir>

#include <algorithm>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>

using namespace astrel;

namespace {
// Drives schedule transfers through the window's start calls and judges them by what the simulator
// logged, what its registers hold and which message boxes appeared. The conversion test needs no
// bus: it hands tables to composeBlocks and words to unpackBlock. The other tests share a fixture
// that connects, opens the window and waits for a first poll, because refusals depend on polled
// registers. Typically a test fills the model, starts a transfer, waits for idle() and reads the
// request log. That log grows through the whole test, so later steps filter it or compare it with
// an earlier count.
const int kNode = 2;  // device index 1
// Requests carry a zero-based address, one less than the register number. Blocks are 28 registers
// apart: block 0 starts at register 2001, address 2000, and block 99 at 2001 + 99 * 28 = 4773.
int addrOf(int block) { return ScheduleTransfer::firstRegisterOf(block) - 1; }
}  // namespace

class ScheduleBlockWords : public StationTest {};

TEST_F(ScheduleBlockWords, DownloadRoundsHalvesToEvenAndUploadScalesByTheLoopTag) {
    thumbfix::device(0, 0, QStringLiteral("Oven"));
    thumbfix::tag(0, 0, {QStringLiteral("Temp PV"), 1, 1});      // loop 1
    thumbfix::tag(0, 3, {QStringLiteral("Hum PV"), 0.1, 10});    // loop 2
    thumbfix::tag(0, 6, {QStringLiteral("Odd PV"), 0.5, 2});     // loop 3: no factor of the four
    ScheduleTable t{};
    t[0] = clearedHeader();
    t[0][hdr::FirstBand + 1] = 1.25;  // loop 2 band: 12.5 -> 12
    t[1] = emptyStage();
    t[1][stp::WaitSp] = 0.25;
    t[1][stp::DeltaSp] = 0.75;
    t[1][stp::FirstLoopSp] = 2.5;
    t[1][stp::FirstLoopSp + 1] = 123.4;
    t[1][stp::EventsLow] = -32768;
    t[2] = emptyStage();
    // Pairs with the 2.5 of stage 1: that one goes down to 2 and this one up to 4, so rounding
    // halves in one fixed direction would fail one of the two.
    t[2][stp::FirstLoopSp] = 3.5;
    const auto b = ScheduleTransfer::composeBlocks(t, 2, 0);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->size(), 3);
    EXPECT_EQ((*b)[0][hdr::FirstBand + 1], 12);
    // The 2 passed to composeBlocks yields three blocks, header included, but it does not replace
    // the count word in the header.
    EXPECT_EQ((*b)[0][hdr::StageCount], 1);
    EXPECT_EQ((*b)[1][stp::WaitSp], 2);
    EXPECT_EQ((*b)[1][stp::DeltaSp], 8);
    EXPECT_EQ((*b)[1][stp::FirstLoopSp], 2);
    EXPECT_EQ((*b)[1][stp::FirstLoopSp + 1], 1234);
    EXPECT_EQ((*b)[1][stp::EventsLow], -32768);
    EXPECT_EQ((*b)[2][stp::FirstLoopSp], 4);

    ScheduleTransfer::Block w(28, 0);
    w[stp::FirstLoopSp + 1] = -10;  // 65526 as read
    // Loop 3's tag has the factor 2, which the upload does not scale by, so the word comes back as
    // 0 and not as 25.
    w[stp::FirstLoopSp + 2] = 50;
    w[stp::WaitSp] = 25;
    w[stp::RecycleStep] = -32767;
    const StageWords s = ScheduleTransfer::unpackBlock(1, w, 0);
    EXPECT_EQ(s[stp::FirstLoopSp + 1], -1);
    EXPECT_EQ(s[stp::FirstLoopSp + 2], 0);
    EXPECT_EQ(s[stp::WaitSp], 2.5);
    EXPECT_EQ(s[stp::RecycleStep], -32767);

    // A word that does not fit a register fails the whole composition.
    t[2][stp::WaitSp] = 3276.8;
    EXPECT_FALSE(ScheduleTransfer::composeBlocks(t, 2, 0));
    // 3276.7 gives 32767, the highest word that fits. It also takes the failing value out again,
    // so the next two checks depend on the negative limit alone.
    t[2][stp::WaitSp] = 3276.7;
    EXPECT_TRUE(ScheduleTransfer::composeBlocks(t, 2, 0));
    t[1][stp::FirstLoopSp + 1] = -3276.85;  // -32768.5: the even neighbour fits
    EXPECT_TRUE(ScheduleTransfer::composeBlocks(t, 2, 0));
    // This gives -32769, a whole number one below the lowest word, so rounding cannot bring it
    // into range.
    t[1][stp::FirstLoopSp + 1] = -3276.9;
    EXPECT_FALSE(ScheduleTransfer::composeBlocks(t, 2, 0));
}

class ScheduleTransferTest : public AstrelViewTest {
protected:
    // The poll of register 1 has to be seen first, since a transfer is refused while that register
    // reads 0. Question boxes are answered with Yes until a test changes nextAnswer.
    void SetUp() override {
        AstrelViewTest::SetUp();
        astrelDevice(1, 0, QStringLiteral("Oven"));
        startBus(QStringLiteral("2:0"));
        ASSERT_TRUE(open());
        ASSERT_TRUE(polled(1, 1, 1));
        nextAnswer = msg::Yes;
    }
    profileCls& model() { return *svc().profile; }
    // A full schedule on the loop tags' resolution (loop 1: 0.01 x 100, loop 2: 0.1 x 10).
    void fillNinetyNine() {
        profileCls& m = model();
        m.clearProfArray();
        m.convertProfName(QStringLiteral("Soak99"));
        m.setStageCount(99);
        m.setProfileDataArray(hdr::FirstBand, 0, 1.25);
        m.setProfileDataArray(hdr::FirstBand + 1, 0, 2.5);
        m.setProfileDataArray(hdr::LoopsNotProfiled, 0, -32768);
        // Values differ from stage to stage, so a block that is skipped, repeated or swapped shows
        // up when the upload is compared.
        for (int s = 1; s <= 99; ++s) {
            m.setProfileDataArray(stp::Hours, s, s);
            // Two bytes share the word, each kept within 0 to 59. Stage 61 gives 1 * 256 + 58 =
            // 314.
            m.setProfileDataArray(stp::MinSec, s, (s % 60) * 256 + 59 - s % 60);
            // -1 sets all sixteen bits, so the sign has to survive the round trip; 4097 sets only
            // bits 0 and 12.
            m.setProfileDataArray(stp::EventsLow, s, s % 2 ? -1 : 4097);
            m.setProfileDataArray(stp::WaitSp, s, s / 10.0);
            m.setProfileDataArray(stp::RecycleStep, s, 256 + s);
            m.setProfileDataArray(stp::DeltaSp, s, -0.5);
            m.setProfileDataArray(stp::FirstLoopSp, s, -50 + s * 1.37);
            m.setProfileDataArray(stp::FirstLoopSp + 1, s, s * 0.9);
        }
        // Rounded to the resolution the way a typed value would be.
        for (int s = 1; s <= 99; ++s) {
            // The product with 1.37 leaves a binary remainder past the second decimal. A register
            // word cannot carry it and the round trip is compared with exact equality, so it has
            // to go first.
            m.setProfileDataArray(stp::FirstLoopSp, s, std::round(m.profileDataArray(stp::FirstLoopSp, s) * 100) / 100);
            m.setProfileDataArray(stp::FirstLoopSp + 1, s, std::round(m.profileDataArray(stp::FirstLoopSp + 1, s) * 10) / 10);
        }
        // A download without a file name is refused, so a name must be set. The file itself is not
        // written here.
        view->f_curProfileName = dir->filePath(QStringLiteral("Soak99.txt"));
    }
    // Both the window's transfer and the shared bus flag must be released. The limit leaves room
    // for a full transfer, where 99 gaps of 100 ms already take 9.9 s. It is true at once if
    // nothing was started, so call it after the start.
    bool idle() {
        return waitFor([&] { return !view->scheduleTransfer().active() && !svc().comms->profWriteActive; }, 40000);
    }
    // Function code 16 writes several registers. Writes the controller answered with an exception
    // are listed too.
    QList<QJsonObject> blockWrites() { return requestsOf(kNode, 16); }
};

TEST_F(ScheduleTransferTest, NinetyNineStagesGoAsOneHundredBlocksInOrderAndComeBackTheSame) {
    fillNinetyNine();
    // Kept as a copy, because the upload later overwrites the model's table.
    const ScheduleTable sent = model().table();
    view->startScheduleDownload();
    EXPECT_FALSE(view->SchedProgBar->isHidden());
    EXPECT_FALSE(view->widget()->isEnabled());
    ASSERT_TRUE(idle());
    EXPECT_TRUE(boxes.size() == 1) << boxTexts().join(QLatin1Char('|')).toStdString();  // the question alone
    EXPECT_EQ(boxes.value(0).text, QStringLiteral("Download schedule Soak99 to device Oven?"));
    const QList<QJsonObject> writes = blockWrites();
    ASSERT_EQ(writes.size(), 100);
    for (int n = 0; n < 100; ++n) {
        EXPECT_EQ(writes[n][QStringLiteral("addr")].toInt(), addrOf(n)) << n;
        EXPECT_EQ(writes[n][QStringLiteral("count")].toInt(), 28) << n;
        EXPECT_EQ(writes[n][QStringLiteral("reply")].toString(), QStringLiteral("ok")) << n;
    }
    EXPECT_EQ(writes.last()[QStringLiteral("addr")].toInt(), 4772);  // registers 4773..4800
    // One block per 100 ms tick, never two sooner at the controller.
    const auto smallestSpacing = [](const QList<QJsonObject>& r) {
        // With fewer than two requests the result stays at 1e9 and would pass any lower limit, so
        // the list sizes are asserted before this is used.
        double least = 1e9;
        for (qsizetype i = 1; i < r.size(); ++i)
            least = std::min(least, r[i][QStringLiteral("t")].toDouble() - r[i - 1][QStringLiteral("t")].toDouble());
        return least;
    };
    EXPECT_GE(smallestSpacing(writes), 0.100);
    // Nothing else reached the bus between the first and the last block.
    const double first = writes.first()[QStringLiteral("t")].toDouble(), last = writes.last()[QStringLiteral("t")].toDouble();
    for (const QJsonObject& r : sim->requests()) {
        const double t = r[QStringLiteral("t")].toDouble();
        if (t > first && t < last) {
            EXPECT_EQ(r[QStringLiteral("fc")].toInt(), 16) << r[QStringLiteral("addr")].toInt();
        }
    }
    EXPECT_EQ(simWord(kNode, 2010), 99);
    // The cast restores the sign: as an unsigned word -4863 is 60673. Register 2029 is the start
    // of stage 1, whose setpoint is -50 + 1.37 = -48.63.
    EXPECT_EQ(int16_t(simWord(kNode, 2001 + 28 + stp::FirstLoopSp)), -4863);  // -48.63 x 100
    EXPECT_FALSE(view->SchedProgBar->isVisible());
    EXPECT_TRUE(view->widget()->isEnabled());
    // Polling resumes.
    const qsizetype before = requestsOf(kNode, 3).size();
    ASSERT_TRUE(waitFor([&] { return requestsOf(kNode, 3).size() > before; }));

    // Emptied so that a match afterwards can only come from the upload.
    model().clearProfArray();
    boxes.clear();
    view->startScheduleUpload();
    ASSERT_TRUE(idle());
    EXPECT_EQ(boxes.value(0).text,
              QStringLiteral("Upload schedule -DEMO RAMP- from device Oven?\r\nThis will clear the current schedule being edited!"));
    EXPECT_EQ(boxes.size(), 1) << boxTexts().join(QLatin1Char('|')).toStdString();
    for (int s = 0; s < kSchedStages; ++s)
        for (int w = 0; w < kSchedWords; ++w)
            ASSERT_EQ(model().profileDataArray(w, s), sent[s][w]) << "stage " << s << " word " << w;
    // The name is shown at its full width of ten characters, hence the four blanks after Soak99.
    EXPECT_EQ(view->StatusBar1->currentMessage(), QStringLiteral("Uploaded Schedule is: Soak99    "));
    EXPECT_TRUE(view->f_curProfileName.isEmpty());  // a save must ask where
    // The reads: the stage count, then 100 blocks in order.
    QList<QJsonObject> reads;
    // Polling also uses function code 3, so the address separates schedule reads from ordinary
    // polls.
    for (const QJsonObject& r : requestsOf(kNode, 3))
        if (r[QStringLiteral("addr")].toInt() >= 2000) reads << r;
    ASSERT_EQ(reads.size(), 101);
    EXPECT_EQ(reads[0][QStringLiteral("addr")].toInt(), 2009);
    EXPECT_EQ(reads[0][QStringLiteral("count")].toInt(), 1);
    for (int n = 0; n < 100; ++n) EXPECT_EQ(reads[n + 1][QStringLiteral("addr")].toInt(), addrOf(n)) << n;
    // The stage count read is left out; the spacing is checked between blocks only.
    EXPECT_GE(smallestSpacing(reads.mid(1)), 0.100);
    // Without a file the uploaded schedule cannot be downloaded.
    boxes.clear();
    view->startScheduleDownload();
    EXPECT_EQ(boxes.value(0).text, QStringLiteral("You must load or save a schedule\r\nbefore download to control module!"));
}

TEST_F(ScheduleTransferTest, ACommunicationFailureAtBlockFiveStopsTheDownload) {
    fillNinetyNine();
    // addrOf(4) is 2000 + 4 * 28 = 2112, the fifth block when the header counts as the first.
    ASSERT_EQ(sim->command(QStringLiteral("failat %1 %2").arg(kNode).arg(addrOf(4))), QStringLiteral("ok"));
    view->startScheduleDownload();
    ASSERT_TRUE(idle());
    ASSERT_TRUE(waitFor([&] { return boxes.size() == 2; }));
    EXPECT_EQ(boxes[1].text, QStringLiteral("Error during schedule write! Check cable from PC to controller."));
    // Only bits 4 to 7 of the style are compared, so the choice of buttons does not matter.
    EXPECT_EQ(boxes[1].style & 0xF0, msg::Critical);
    QTest::qWait(400);  // a few ticks: nothing more may follow
    const QList<QJsonObject> writes = blockWrites();
    ASSERT_EQ(writes.size(), 5);
    EXPECT_EQ(writes[4][QStringLiteral("reply")].toString(), QStringLiteral("exception 4"));
    EXPECT_TRUE(view->widget()->isEnabled());
    const qsizetype before = requestsOf(kNode, 3).size();
    ASSERT_TRUE(waitFor([&] { return requestsOf(kNode, 3).size() > before; }));
}

TEST_F(ScheduleTransferTest, AnOverflowIsFoundBeforeAnythingIsSent) {
    fillNinetyNine();
    // Scaled by 10 this is 32768, one too many. The stages before it are valid, so sending while
    // converting would already have written blocks.
    model().setProfileDataArray(stp::WaitSp, 60, 3276.8);
    view->startScheduleDownload();
    // Asserted without a wait: the refusal must be there when the start call returns.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].text, QStringLiteral("Error during schedule write in Astrel download!Contact factory with this error."));
    EXPECT_FALSE(svc().comms->profWriteActive);
    QTest::qWait(400);
    EXPECT_TRUE(blockWrites().isEmpty());
}

TEST_F(ScheduleTransferTest, RefusalsSendNothing) {
    fillNinetyNine();
    setSim(kNode, 2, {1});  // running a schedule locally
    // The window judges by polled values, so the changed register must have been polled before the
    // start.
    ASSERT_TRUE(polled(1, 2, 1));
    view->startScheduleDownload();
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("You can not download a schedule from the PC\r\nwhile the Device is running a schedule!")});
    setSim(kNode, 2, {0});
    setSim(kNode, 1, {0});  // off line
    ASSERT_TRUE(polled(1, 1, 0));
    boxes.clear();
    view->startScheduleDownload();
    view->startScheduleUpload();
    // One box for each of the two calls, and no question before it.
    EXPECT_EQ(boxTexts(), QStringList(2, QStringLiteral("Device is in offline mode or downloading profile locally.")));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Save Profile"));
    // Simulation: nothing at all.
    setSim(kNode, 1, {1});
    ASSERT_TRUE(polled(1, 1, 1));
    boxes.clear();
    svc().comms->simActive = true;
    view->startScheduleDownload();
    view->startScheduleUpload();
    // Switched off again, otherwise the last part would send nothing because of the simulation and
    // not because of the answer No.
    svc().comms->simActive = false;
    EXPECT_TRUE(boxes.isEmpty());
    // Answering No.
    nextAnswer = msg::No;
    view->startScheduleDownload();
    QTest::qWait(300);
    EXPECT_TRUE(blockWrites().isEmpty());
    EXPECT_FALSE(svc().comms->profWriteActive);
}

TEST_F(ScheduleTransferTest, UploadTakesStageCountsZeroToNinetyNineOnly) {
    fillNinetyNine();
    setSim(kNode, 2010, {100});
    view->startScheduleUpload();
    ASSERT_TRUE(idle());
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].text, QStringLiteral("Error during schedule upload in Astrel download!Contact factory with this error."));
    QList<QJsonObject> reads;
    for (const QJsonObject& r : requestsOf(kNode, 3))
        if (r[QStringLiteral("addr")].toInt() >= 2000) reads << r;
    // The count read alone: with 100 stages no block may be requested.
    EXPECT_EQ(reads.size(), 1);
    // The editor holds the cleared schedule and no file.
    EXPECT_EQ(model().table()[1], emptyStage());
    EXPECT_TRUE(view->f_curProfileName.isEmpty());
    EXPECT_TRUE(view->widget()->isEnabled());

    // Zero stages: the header block alone.
    setSim(kNode, 2001, {0, 1, 256, 0, 0x4241, 32, 32, 32, 32, 0});
    boxes.clear();
    view->startScheduleUpload();
    ASSERT_TRUE(idle());
    EXPECT_EQ(boxes.size(), 1) << boxTexts().join(QLatin1Char('|')).toStdString();
    reads.clear();
    for (const QJsonObject& r : requestsOf(kNode, 3))
        if (r[QStringLiteral("addr")].toInt() >= 2000) reads << r;
    // The log still holds the refused attempt's count read, so the new count read is second and
    // the header block third.
    ASSERT_EQ(reads.size(), 3);
    EXPECT_EQ(reads[2][QStringLiteral("addr")].toInt(), 2000);
    EXPECT_EQ(view->StatusBar1->currentMessage(), QStringLiteral("Uploaded Schedule is: AB        "));
}

TEST_F(ScheduleTransferTest, AFailedStageCountReadIsReportedAndPollingResumes) {
    sim->command(QStringLiteral("failat %1 2009").arg(kNode));
    view->startScheduleUpload();
    ASSERT_TRUE(idle());
    ASSERT_TRUE(waitFor([&] { return boxes.size() == 2; }));
    EXPECT_EQ(boxes[1].text, QStringLiteral("Error during schedule read! Check cable from PC to controller."));
    EXPECT_FALSE(view->SchedProgBar->isVisible());
    EXPECT_TRUE(view->widget()->isEnabled());
    const qsizetype before = requestsOf(kNode, 3).size();
    ASSERT_TRUE(waitFor([&] { return requestsOf(kNode, 3).size() > before; }));
}

TEST_F(ScheduleTransferTest, ClosingTheWindowEndsTheDownloadAndPollingResumes) {
    fillNinetyNine();
    view->startScheduleDownload();
    ASSERT_TRUE(waitFor([&] { return blockWrites().size() >= 3; }));
    view->close();
    // The window is destroyed some time after close(), so its pointer is waited for.
    ASSERT_TRUE(waitFor([&] { return view.isNull(); }));
    EXPECT_FALSE(svc().comms->profWriteActive);
    const qsizetype sent = blockWrites().size();
    const qsizetype polls = requestsOf(kNode, 3).size();
    ASSERT_TRUE(waitFor([&] { return requestsOf(kNode, 3).size() > polls; }));
    // Compared after polling has run again, which gives a leftover block time to appear.
    EXPECT_LE(blockWrites().size(), sent);
    EXPECT_LT(sent, 100);
}

// A download audited and then never taken by the controller: the audit line stays and the line
// after it says so, with the node silent and with the line gone.
TEST_F(ScheduleTransferTest, ADownloadThatNeverReachesTheControllerIsFollowedByAFailureLine) {
    fillNinetyNine();
    securityCls& s = *services->security;
    s.Enable21Cfr = true;
    s.AuditOn = true;
    s.CurUserLevel = 1;
    s.CurUserFullName = QStringLiteral("Ann Operator");
    s.setOperArray(20, true);
    QDir().mkpath(projectPath(QStringLiteral("Audit")));
    // A file that does not exist yet counts as empty, so this can be polled while waiting for the
    // first line.
    const auto audit = [&] { return textfile::readLines(s.auditPath()).value_or(QStringList()); };
    const struct {
        const char* way;
        std::function<void()> cut;
    } ways[] = {
        {"the node silent", [&] { ASSERT_EQ(sim->command(QStringLiteral("silent %1 on").arg(kNode)), QStringLiteral("ok")); }},
        {"the line gone", [&] { sim.reset(); }},
    };
    // The order is fixed: the second case destroys the simulator, and nothing after it can use
    // sim.
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        // Each case starts with a fresh audit file, so the count of two lines holds for that case
        // alone.
        QFile::remove(s.auditPath());
        boxes.clear();
        w.cut();
        view->startScheduleDownload();
        ASSERT_TRUE(idle());
        ASSERT_TRUE(waitFor([&] { return audit().size() >= 2; })) << audit().join('\n').toStdString();
        const QStringList lines = audit();
        ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
        // Takes everything from the fifth field on, so commas inside the text do not cut it short.
        const QString change = lines[0].section(QLatin1Char(','), 4);
        EXPECT_TRUE(change.startsWith(QStringLiteral("Downloaded schedule "))) << change.toStdString();
        EXPECT_EQ(lines[1].section(QLatin1Char(','), 2, 2), QStringLiteral("Kestova System"));
        EXPECT_TRUE(lines[1].section(QLatin1Char(','), 4).startsWith(change + QStringLiteral(": the write to the controller failed. ")))
            << lines[1].toStdString();
    }
}
