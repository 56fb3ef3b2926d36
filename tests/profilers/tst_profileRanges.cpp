// Nothing outside its range is opened or sent: a refused schedule file leaves no part of it in
// the editor (the reader's verdict on each word is tst_scheduleFiles'), and a download refuses
// any word outside its range, and any setpoint outside its loop's limits, before the first block.
#include "DemoProfilerFixture.h"
#include "profilers/ProfileDownload.h"
#include "profilers/ProfileGridView.h"
#include "profilers/ScheduleFile.h"
#include "support/DamagedFile.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cmath>

namespace {
// The path is built from the source directory, so the working directory doesn't matter. A file
// that can't be opened gives an empty array, with no failure reported here.
QByteArray golden(const char* name) {
    QFile f(QStringLiteral(KESTOVA_SOURCE_DIR "/tests/profilers/golden/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// The golden file with fields replaced: (line from 0, field from 0, text).
struct Field {
    int line, field;
    const char* text;
};
// Only the lines named in the fields are rebuilt; the others keep their bytes. Replacements run in
// order, so several fields of one line add up. The line and field must exist, as neither index is
// checked.
QByteArray changed(const QByteArray& file, const std::vector<Field>& fields) {
    QList<QByteArray> lines = file.split('\n');
    for (const Field& f : fields) {
        // Splitting at the line feed leaves a carriage return on the last field. It is trimmed off
        // here and put back after the join, so an edited line ends like its neighbours.
        QList<QByteArray> words = lines[f.line].trimmed().split(',');
        words[f.field] = f.text;
        lines[f.line] = words.join(',') + '\r';
    }
    return lines.join('\n');
}
}  // namespace

// The download's own check, for a profile that holds a word no file or entry can give it now.
TEST(DownloadRanges, AWordOutsideItsRangeOrALoopsLimitsGivesNoBlock) {
    // One loop with limits -40 to 150 and one decimal. The second entry is blank and lies beyond
    // loopCount.
    DeviceProfileInfo climate;
    climate.loopCount = 1;
    climate.loops[0] = {QStringLiteral("Loop1 PV"), -40, 150, 0.1, 10};
    climate.loops[1] = {QString(), 0, 0, 1, 1};
    struct Case {
        const char* name;
        std::function<void(StageProfile&)> change;
        const char* error;  // nullptr: the blocks go
    };
    const QString fault = QStringLiteral("Error during schedule write in T-Series download!Contact factory with this error.");
    // An error of "fault" stands for the general text above; any other is compared word for word.
    // Setpoints are judged as the rounded tenth that would be sent: 150.04 becomes 150.0 and
    // passes, 150.06 becomes 150.1 and is refused. 500.25 lies halfway and is named as 500.2, the
    // even neighbour.
    const Case cases[] = {
        {"as typed", [](StageProfile&) {}, nullptr},
        {"stage type 7", [](StageProfile& p) { p.stages[1][1] = 7; }, "fault"},
        {"hold-back type -3", [](StageProfile& p) { p.stages[0][5] = -3; }, "fault"},
        {"jump-to 500", [](StageProfile& p) { p.stages[0][7] = 500; }, "fault"},
        {"jump cycles 0", [](StageProfile& p) { p.stages[0][8] = 0; }, "fault"},
        {"ramp units -1", [](StageProfile& p) { p.header[2] = -1; }, "fault"},
        {"hold back 556", [](StageProfile& p) { p.header[0] = 556; }, "fault"},
        {"a stage beyond the total is not sent", [](StageProfile& p) { p.stages[5][1] = 7; p.stages[5][2] = 900; }, nullptr},
        {"start SP 500.25", [](StageProfile& p) { p.header[1] = 500.25; },
         "Start SP 500.2 is above the loop's high limit 150.0.\r\nThe schedule was not downloaded."},
        {"start SP at the high limit", [](StageProfile& p) { p.header[1] = 150; }, nullptr},
        {"start SP sent as the high limit", [](StageProfile& p) { p.header[1] = 150.04; }, nullptr},
        {"start SP a tenth above", [](StageProfile& p) { p.header[1] = 150.06; },
         "Start SP 150.1 is above the loop's high limit 150.0.\r\nThe schedule was not downloaded."},
        {"start SP sent as the low limit", [](StageProfile& p) { p.header[1] = -40.04; }, nullptr},
        {"start SP a tenth below", [](StageProfile& p) { p.header[1] = -40.06; },
         "Start SP -40.1 is below the loop's low limit -40.0.\r\nThe schedule was not downloaded."},
        {"stage 2 SP 250", [](StageProfile& p) { p.stages[1][2] = 250; },
         "Stage 2: Loop1 PV SP 250.0 is above the loop's high limit 150.0.\r\nThe schedule was not downloaded."},
        {"End SP 300", [](StageProfile& p) { p.stages[2][9] = 300; },
         "Stage 3: Loop1 PV SP 300.0 is above the loop's high limit 150.0.\r\nThe schedule was not downloaded."},
        {"End SP of a Ramp stage is not sent", [](StageProfile& p) { p.stages[1][9] = 300; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new valid profile of three stages, so one change can't carry
        // into the next: start SP 25, setpoints 100 and 120, then an End stage with End SP 50.
        StageProfile p(ProfilerFamily::TSeries);
        p.setLowLimits(-40, 0);
        p.clear();
        p.setTotalStages(3);
        p.header[1] = 25;
        p.stages[0][2] = 100;
        p.stages[1][2] = 120;
        p.stages[2][1] = stagecode::End;
        p.stages[2][9] = 50;
        // The change goes in before the stages are numbered and unused End SPs cleared. That is
        // why 300 in field 9 of the Ramp stage still gives a plan, while the same 300 in the End
        // stage is refused.
        c.change(p);
        p.numberStagesAndClearEndSp();
        const DownloadPlan plan = planDownload(p, climate);
        if (!c.error) {
            EXPECT_TRUE(plan.ok()) << plan.error.toStdString();
            // One block for the header and one for each of the three stages. The count also shows
            // that the altered sixth stage, beyond the total, adds no block.
            EXPECT_EQ(plan.blocks.size(), 4);
            continue;
        }
        // A refused plan holds no blocks at all, not even those of the stages before the bad word.
        EXPECT_TRUE(plan.blocks.isEmpty());
        EXPECT_EQ(plan.error, QLatin1String(c.error) == QLatin1String("fault") ? fault : QString::fromLatin1(c.error));
        // Only a limit refusal carries a title; the general fault leaves it empty.
        EXPECT_EQ(plan.errorTitle.isEmpty(), QLatin1String(c.error) == QLatin1String("fault"));
    }
    // Loop 2 counts only on a device with two loops.
    StageProfile sv(ProfilerFamily::QuillonSV);
    sv.setLowLimits(-20, -20);
    sv.clear();
    sv.stages[0][1] = stagecode::End;
    sv.stages[0][10] = sv.stages[0][13] = 500;
    // The second loop's limits are filled in while loopCount is still 1, so the count is the only
    // difference between the two plans. The 500 passes with one loop and breaks the limit of 100
    // with two.
    DeviceProfileInfo one = climate;
    one.loops[1] = {QStringLiteral("Loop2 PV"), -20, 100, 0.1, 10};
    EXPECT_TRUE(planDownload(sv, one).ok());
    one.loopCount = 2;
    EXPECT_EQ(planDownload(sv, one).error,
              QStringLiteral("Stage 1: Loop2 PV SP 500.0 is above the loop's high limit 100.0.\r\nThe schedule was not downloaded."));
}

// The windows over the demo project: a refused file of any kind, opened over a loaded profile,
// leaves either that profile (refused before the editor changed) or a new one; never a part
// of the refused file. Nothing then downloads.
class RefusedFiles : public DemoProfilers, public ::testing::WithParamInterface<bool> {
protected:
    // The parameter picks the family: true opens the SV window, false the T-Series one. The
    // assignment inside each cast also keeps the typed pointer in the fixture. The result is null
    // if the window didn't open, so callers check it first.
    frmProfiler* window() {
        frmProfiler* w = GetParam() ? static_cast<frmProfiler*>(sv = openSvProfiler(link)) : static_cast<frmProfiler*>(t = openTseriesProfiler(link));
        if (w) w->profTab->setCurrentIndex(0);
        return w;
    }
};

// Saves a good profile, then opens eight bad files over it in turn. After each refusal the whole
// profile, the grid and the stage count must match one of two known states, and no block may have
// been sent by the end.
TEST_P(RefusedFiles, LeaveNoPartOfThemInTheEditor) {
    frmProfiler* w = window();
    ASSERT_TRUE(w);
    const FamilyTraits& fam = w->family();
    const QString folder = QLatin1String(fam.folder);
    // A good profile of three stages, saved: what a refusal before the reset leaves shown.
    w->editor.setTotalStagesByUser(3);
    // The editor counts columns and rows from 1, while the grid widget counts from 0. This edits
    // stage 1, and the next line makes stage 3 the End stage.
    w->editor.cellEdited(fam.columnOf(GridField::Sp1), 1, QStringLiteral("55.5"));
    w->editor.listClosed(1, 3, stagecode::End);
    // The path in target is the one the next save or open uses, so it is set before each toolbar
    // click that needs a file.
    target = projectPath(folder + QStringLiteral("/Good.txt"));
    w->toolbarClicked(frmProfiler::SaveProfileAs);
    ASSERT_EQ(w->f_curProfileName, target) << shown();
    QFile goodFile(target);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray good = goodFile.readAll();
    goodFile.close();
    // The two states a refusal may leave: the profile as saved, or a cleared copy of it.
    const StageProfile loaded = w->profile;
    StageProfile fresh = w->profile;
    fresh.clear();

    const QList<QByteArray> lines = good.split('\n');
    // Index of the first stage line: one line comes before the stages in an SV file, two in a
    // T-Series file.
    const int stage0 = GetParam() ? 1 : 2;
    struct Bad {
        const char* name;
        std::function<bool(const QString&)> make;  // writes the file at the path
        bool reset;                                 // refused after the reset: a new profile shows
    };
    // The bytes are captured by value, because the arrays passed in are temporaries and the
    // returned function runs later. A short write counts as a failure.
    auto bytes = [](const QByteArray& b) { return [b](const QString& p) { QFile f(p); return f.open(QIODevice::WriteOnly) && f.write(b) == b.size(); }; };
    // The first four can be read and are refused for their content, after the editor was reset.
    // The last four start as a good file and are then damaged as files, so their content can't be
    // the cause; they are refused with the loaded profile untouched.
    const Bad bad[] = {
        {"stage type 7, hold-back -3, jump-to 500", bytes(changed(good, {{stage0, 1, "7"}, {stage0, 5, "-3"}, {stage0, 7, "500"}})), true},
        {"cut after ten lines", bytes(lines.mid(0, 10).join('\n') + '\n'), true},
        {"cut in its last stage line", bytes(good.left(good.size() - 12)), true},
        {"empty", bytes(QByteArray()), true},
        {"200 MB", [&](const QString& p) { return bytes(good)(p) && damageFile(p, Damage::Huge); }, false},
        {"a folder", [&](const QString& p) { return bytes(good)(p) && damageFile(p, Damage::Folder); }, false},
        {"a pipe", [&](const QString& p) { return bytes(good)(p) && damageFile(p, Damage::Pipe); }, false},
        {"unreadable", [&](const QString& p) { return bytes(good)(p) && damageFile(p, Damage::Unreadable); }, false},
    };
    int n = 0;
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        // Start each from the good profile.
        target = projectPath(folder + QStringLiteral("/Good.txt"));
        // A case that resets the editor leaves no profile loaded, so the good file is opened again
        // before every case.
        w->toolbarClicked(frmProfiler::OpenProfile);
        ASSERT_EQ(w->f_curProfileName, target) << shown();
        // Each case has its own path, Bad1 to Bad8, so a folder or pipe left by one case isn't in
        // the way of the next.
        target = projectPath(folder + QStringLiteral("/Bad%1.txt").arg(++n));
        ASSERT_TRUE(b.make(target));
        // Boxes from earlier steps are dropped, so the comparison below demands exactly one
        // message.
        boxes.clear();
        w->toolbarClicked(frmProfiler::OpenProfile);
        EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Schedule file is not compatible, empty or damaged. Please select another file.")});
        const StageProfile& expected = b.reset ? fresh : loaded;
        EXPECT_EQ(w->profile.header, expected.header);
        EXPECT_EQ(w->profile.totalStages(), expected.totalStages());
        // All stage slots are compared, also those beyond the total, where leftovers of the
        // refused file wouldn't show in the grid.
        for (int s = 0; s < StageProfile::kStages; ++s) ASSERT_EQ(w->profile.stages[s], expected.stages[s]) << "stage " << s;
        EXPECT_EQ(w->pGrid->rowCount(), expected.totalStages());
        EXPECT_EQ(w->pTotalSegs->value(), expected.totalStages());
        // The profile may be right while the grid still shows old text, so the first row is
        // compared with what the editor gives for stage 1.
        for (int c = 1; c <= w->editor.columnCount(); ++c)
            EXPECT_EQ(w->pGrid->item(0, c - 1)->text(), w->editor.cellText(c, 1)) << "column " << c;
        if (b.reset) {
            EXPECT_EQ(w->statusTxt->text(), QStringLiteral("No schedule loaded."));
            EXPECT_TRUE(w->f_curProfileName.isEmpty());
            // Nothing goes to the controller: there is no schedule to download.
            boxes.clear();
            w->toolbarClicked(frmProfiler::Download);
            // Only the first line of the message is compared.
            EXPECT_EQ(boxTexts().value(0).section(QStringLiteral("\r\n"), 0, 0), QStringLiteral("You must load or save a schedule"));
            EXPECT_FALSE(services->comms->profWriteActive);
        } else {
            EXPECT_EQ(w->f_curProfileName, projectPath(folder + QStringLiteral("/Good.txt")));
        }
    }
    // Counted over all cases together, for the controller of the family under test.
    EXPECT_TRUE(requestsOf(GetParam() ? 4 : 3, 16).isEmpty()) << "no block reached the controller";
}

INSTANTIATE_TEST_SUITE_P(Windows, RefusedFiles, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "QuillonSV" : "TSeries"; });

// Climate 2 (limits -40..150, one decimal) is sent nothing outside its limits, and asked nothing:
// the refusal names the stage, or the start SP, and the limit.
TEST_F(DemoProfilers, SetpointsOutsideTheLoopsLimitsAreRefusedBeforeAnythingIsSent) {
    // These files open without complaint, since the limits belong to the controller's loop and are
    // checked at download.
    t = openTseriesProfiler(link);
    ASSERT_TRUE(t);
    t->profTab->setCurrentIndex(0);
    const QByteArray file = golden("tseries_3stage.txt");  // start SP 25, stages at 100, End at -50.5
    struct Case {
        std::vector<Field> fields;
        const char* refusal;  // nullptr: downloads
    };
    const Case cases[] = {
        {{{1, 1, "500.25"}, {4, 9, "-40"}}, "Start SP 500.2 is above the loop's high limit 150.0."},
        {{{2, 2, "250"}, {3, 2, "300"}, {4, 9, "-40"}}, "Stage 1: Loop1 PV SP 250.0 is above the loop's high limit 150.0."},
        {{}, "Stage 3: Loop1 PV SP -50.5 is below the loop's low limit -40.0."},  // the End SP
        {{{2, 2, "150.04"}, {4, 9, "-40.04"}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal ? c.refusal : "inside");
        writeProjectFile(QStringLiteral("tSchedules/Limits.txt"), changed(file, c.fields));
        target = projectPath(QStringLiteral("tSchedules/Limits.txt"));
        t->toolbarClicked(frmProfiler::OpenProfile);
        ASSERT_EQ(t->f_curProfileName, target) << shown();
        boxes.clear();
        // Requests pile up over the cases, so each case compares with the count before its own
        // download.
        const qsizetype before = requestsOf(3, 16).size();
        t->toolbarClicked(frmProfiler::Download);
        if (c.refusal) {
            EXPECT_EQ(boxTexts(), QStringList{QLatin1String(c.refusal) + QStringLiteral("\r\nThe schedule was not downloaded.")});
            EXPECT_EQ(boxes.value(0).title, QStringLiteral("Download Schedule"));
            EXPECT_FALSE(services->comms->profWriteActive);
            // Gives a block sent by mistake time to arrive before the count is compared.
            QTest::qWait(300);
            EXPECT_EQ(requestsOf(3, 16).size(), before);
        } else {
            ASSERT_TRUE(waitFor([&] { return !services->comms->profWriteActive && t->isEnabled(); }));
            ASSERT_EQ(requestsOf(3, 16).size(), before + 4);
            // The first new request is the header block, so before + 1 is stage 1. Its setpoint
            // travels in tenths: 1500 is 150.0.
            EXPECT_EQ(requestsOf(3, 16)[before + 1][QStringLiteral("values")].toArray()[2].toInt(), 1500) << "150.04 goes as 150.0";
        }
    }
}

// What a cell or the start SP entry shows is what the download sends: one rounding, a half to
// the even neighbour.
TEST_F(DemoProfilers, EveryNumberShowsAsItIsSent) {
    t = openTseriesProfiler(link);
    ASSERT_TRUE(t);
    t->profTab->setCurrentIndex(0);
    // Each value lies halfway between two tenths. For example 50.25 is 502.5 tenths, which goes as
    // 502 and must show as 50.2. All stay within the limits once rounded, so each plan is
    // accepted.
    const double values[] = {50.05, 50.15, 50.25, 50.35, 25.55, -0.05, 149.95, -39.95};
    const int sp = t->family().columnOf(GridField::Sp1), ramp = t->family().columnOf(GridField::Ramp),
              dwell = t->family().columnOf(GridField::Dwell);
    for (const double v : values) {
        SCOPED_TRACE(v);
        StageProfile p = t->profile;
        p.clear();
        p.setTotalStages(2);
        p.header[1] = v;
        p.stages[0][2] = v;
        // Times have two decimals, so a tenth of the value puts the half in the third: 50.25 gives
        // 5.025. The absolute value keeps times from going negative.
        p.stages[0][3] = std::abs(v) / 10;  // a time with a third decimal
        p.stages[1][1] = stagecode::Dwell;
        p.stages[1][6] = std::abs(v) / 10;
        p.stages[1][2] = p.stages[1][9] = v;
        // The profile goes through a file and the window's own open, so the text compared is what
        // a user would see.
        writeProjectFile(QStringLiteral("tSchedules/Round.txt"), schedulefile::write(p, QStringLiteral("Round")));
        target = projectPath(QStringLiteral("tSchedules/Round.txt"));
        t->toolbarClicked(frmProfiler::OpenProfile);
        ASSERT_EQ(t->f_curProfileName, target) << shown();
        const DownloadPlan plan = planDownload(t->profile, t->editor.device());
        ASSERT_TRUE(plan.ok()) << plan.error.toStdString();
        // Turns a word of the plan back into text: 502 with scale 10 and one decimal gives "50.2".
        // Block 0 is the header and block n is stage n.
        const auto sent = [&](int block, int word, double scale, int decimals) {
            return stagetext::number(plan.blocks[block].words[word] / scale, decimals);
        };
        // Grid row 0 is stage 1 and so block 1; the family's column numbers start at 1, hence the
        // minus one.
        EXPECT_EQ(t->pGrid->item(0, sp - 1)->text(), sent(1, 2, 10, 1));
        EXPECT_EQ(t->pGrid->item(0, ramp - 1)->text(), sent(1, 3, 100, 2));
        EXPECT_EQ(t->pGrid->item(1, dwell - 1)->text(), sent(2, 6, 100, 2));
        EXPECT_EQ(t->findChild<QDoubleSpinBox*>(QStringLiteral("pStartSP"))->text(), sent(0, 2, 10, 1));
    }
}
