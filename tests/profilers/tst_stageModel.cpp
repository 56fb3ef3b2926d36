// The stage profile and the editor's rules, driven without a window.
#include "profilers/ProfileEditor.h"
#include "profilers/ProfilePlot.h"

#include <gtest/gtest.h>

namespace {
// The low limit of -50 is the number to look for below: it is the setpoint of cleared and newly
// inserted stages once layout() has passed the device to the profile.
DeviceProfileInfo tDevice() {
    DeviceProfileInfo d;
    d.deviceName = QStringLiteral("Kiln");
    d.loops[0] = {QStringLiteral("Temp"), -50, 500, 0.1, 10};
    return d;
}
// Both loops are described whatever the count, so going from two loops to one changes loopCount
// alone. That is what hides columns 8 and 9 and lengthens the list of ramp units from 2 to 4.
DeviceProfileInfo svDevice(int loops) {
    DeviceProfileInfo d;
    d.deviceName = QStringLiteral("Chamber");
    d.loops[0] = {QStringLiteral("Temperature"), -40, 180, 0.1, 10};
    d.loops[1] = {QStringLiteral("Humidity"), 10, 98, 1, 1};
    d.loopCount = loops;
    return d;
}
// Marks stage index i so moves can be followed.
void mark(StageProfile& p, int i, double sp) {
    p.stages[i][2] = sp;
    p.stages[i][3] = 1.3;
}
}  // namespace

TEST(StageModel, NewTSeriesProfileStartsAtTheLoopLowLimit) {
    StageProfile p(ProfilerFamily::TSeries);
    ProfileEditor e(p);
    // layout() comes before newProfile(), because the new stages take their setpoints from the
    // device's low limit.
    e.layout(tDevice());
    e.newProfile();
    EXPECT_EQ(e.rowCount(), 1);
    EXPECT_EQ(p.header, (QVector<double>{1, 0, 0, 0}));
    // cellText() takes the column first and then the row counted from 1, while p.stages counts
    // from 0. Column 6 shows the jump target one higher than stored, so a stored 0 reads "1".
    const QStringList row{e.cellText(1, 1), e.cellText(2, 1), e.cellText(3, 1), e.cellText(4, 1),
                          e.cellText(5, 1), e.cellText(6, 1), e.cellText(7, 1)};
    EXPECT_EQ(row, (QStringList{"Ramp", "-50.0", "0.00", "0.00", "Off", "1", "1"}));
    for (int b = 0; b < 4; ++b) EXPECT_FALSE(p.event(0, b));
    // All 64 stages carry their numbers, though only one row is shown.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(p.stages[i][0], i);
}

TEST(StageModel, NewQuillonProfileHeader) {
    StageProfile p(ProfilerFamily::QuillonSV);
    ProfileEditor e(p);
    e.layout(svDevice(2));
    e.newProfile();
    // Word 6 is the total of 1. The last seven words are the name, and 32 is the code of a space.
    EXPECT_EQ(p.header, (QVector<double>{1, 0, 0, 0, 1, 0, 1, 32, 32, 32, 32, 32, 32, 32}));
    // Words 10 and 13 belong to the second loop and start at its low limit of 10.
    EXPECT_EQ(p.stages[5][10], 10);
    EXPECT_EQ(p.stages[5][13], 10);
    EXPECT_EQ(e.rampUnitsList().size(), 2);
    EXPECT_EQ(e.columnHead(6), QStringLiteral("Temperature SP"));
    EXPECT_FALSE(e.columnHidden(8));
    e.layout(svDevice(1));
    EXPECT_TRUE(e.columnHidden(8));
    EXPECT_TRUE(e.columnHidden(9));
    EXPECT_EQ(e.rampUnitsList().size(), 4);
}

// Insert and delete: (total, current stage, command) -> total after, and where the marked
// stages went.
struct StageOp {
    // The current stage counts from 1, as the editor's curRow does.
    int total, current;
    bool insert;
    int totalAfter, currentAfter;
    bool applied;
};
class StageOps : public ::testing::TestWithParam<StageOp> {};

TEST_P(StageOps, MoveStagesAndKeepTheirNumbersRight) {
    const StageOp op = GetParam();
    StageProfile p(ProfilerFamily::QuillonSV);
    ProfileEditor e(p);
    e.layout(svDevice(2));
    e.newProfile();
    p.setTotalStages(op.total);
    // Stage index i gets the setpoint 100 + i, so its old place can be read from the value
    // wherever it lands.
    for (int i = 0; i < op.total; ++i) mark(p, i, 100 + i);
    e.curRow = op.current;
    const bool done = op.insert ? e.insertStage() : e.deleteStage();
    EXPECT_EQ(done, op.applied);
    EXPECT_EQ(p.totalStages(), op.totalAfter);
    EXPECT_EQ(p.header[6], op.totalAfter);  // the Quillon SV keeps its total in the header
    EXPECT_EQ(e.curRow, op.currentAfter);
    // A refused command has moved nothing, so the checks on moved stages below would not hold.
    if (!op.applied) return;
    const int n = op.current - 1;
    if (op.insert) {
        EXPECT_EQ(p.stages[n][2], -40) << "the new stage";
        EXPECT_EQ(p.stages[n][3], 0);
        EXPECT_EQ(p.stages[n][8], 1);
        // Inserting at stage 64 would have no stage below to look at. The highest row here inserts
        // at 63, so n is 62 and index 63 must hold 162.
        if (n + 1 < 64) {
            EXPECT_EQ(p.stages[n + 1][2], 100 + n) << "the old stage moved down";
        }
    } else {
        if (n < op.totalAfter) {
            EXPECT_EQ(p.stages[n][2], 100 + n + 1) << "the next stage moved up";
        }
        // Slots freed by a delete go back to the low limit, up to the last of the 64. Deleting
        // stage 4 of 4 leaves indexes 3 to 63 at -40.
        for (int i = op.totalAfter; i < 64; ++i) EXPECT_EQ(p.stages[i][2], -40) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StageOps,
                         ::testing::Values(StageOp{3, 2, true, 4, 2, true},     // insert in the middle
                                           StageOp{63, 63, true, 64, 63, true},  // the 64th stage
                                           StageOp{64, 10, true, 64, 10, false}, // full: nothing
                                           StageOp{4, 2, false, 3, 2, true},     // delete in the middle
                                           StageOp{4, 1, false, 3, 1, true},     // delete the first
                                           StageOp{4, 4, false, 3, 1, true},     // delete the last: stage 1 current
                                           StageOp{1, 1, false, 1, 1, false}));  // one stage: nothing

TEST(StageModel, InsertAtSixtyThreeMovesTheLastStageToIndexSixtyThree) {
    StageProfile p(ProfilerFamily::TSeries);
    ProfileEditor e(p);
    e.layout(tDevice());
    p.setTotalStages(63);
    mark(p, 62, 777);
    // The new stage takes the place of the current one, so stage 63 at index 62 has to move into
    // the last slot.
    e.curRow = 63;
    ASSERT_TRUE(e.insertStage());
    EXPECT_EQ(p.stages[63][2], 777);
    EXPECT_EQ(p.stages[62][2], -50);
}

TEST(StageModel, PasteBeforeCopyChangesNothingAndCopyKeepsTheStageNumber) {
    StageProfile p(ProfilerFamily::TSeries);
    ProfileEditor e(p);
    e.layout(tDevice());
    p.setTotalStages(3);
    e.curRow = 2;
    EXPECT_FALSE(e.pasteStage());
    p.stages[0][1] = stagecode::End;
    p.stages[0][9] = 250;
    e.curRow = 1;
    e.copyStage();
    e.curRow = 3;
    EXPECT_TRUE(e.pasteStage());
    // The copied stage was number 0. Pasting keeps the 2 of the place it goes to, since the number
    // must match the index.
    EXPECT_EQ(p.stages[2][0], 2);
    EXPECT_EQ(e.cellText(1, 3), QStringLiteral("End"));
    // For an End stage the setpoint column shows word 9, not word 2.
    EXPECT_EQ(e.cellText(2, 3), QStringLiteral("250.0"));
}

TEST(StageModel, EventBoxesAndProfileName) {
    StageProfile t(ProfilerFamily::TSeries);
    t.setEvent(0, 3, true);
    // Box 3 is bit 3 of word 4, so 8. The T Series keeps all four boxes in that word.
    EXPECT_EQ(t.stages[0][4], 8);  // "PID 2"
    StageProfile sv(ProfilerFamily::QuillonSV);
    sv.setEvent(0, 4, true);
    // The Quillon SV keeps three boxes to a word: box 4 is the second bit of word 11, so 2, and
    // word 4 stays 0.
    EXPECT_EQ(sv.stages[0][11], 2);  // "Event 5"
    EXPECT_EQ(sv.stages[0][4], 0);
    sv.setProfileName(QStringLiteral("abc"));
    // Two characters to a word, the first in the low byte: "ab" is 98 * 256 + 97 = 25185, and "c"
    // with a space is 32 * 256 + 99 = 8291. The rest is filled with pairs of spaces, 8224.
    EXPECT_EQ(sv.header.mid(7), (QVector<double>{25185, 8291, 8224, 8224, 8224, 8224, 8224}));
    sv.setProfileName(QStringLiteral("ABCDEFGHIJKLMNOPQ"));
    // Seven words hold 14 characters, so the last three letters are cut off.
    EXPECT_EQ(sv.profileName(), QStringLiteral("ABCDEFGHIJKLMN"));
}

TEST(GridRules, StageTypeChoicesFollowTheRowAbove) {
    StageProfile p(ProfilerFamily::TSeries);
    ProfileEditor e(p);
    e.layout(tDevice());
    e.newProfile();
    p.setTotalStages(3);
    e.cellEdited(2, 1, QStringLiteral("100.0"));
    e.cellEdited(3, 1, QStringLiteral("1.30"));
    EXPECT_EQ(p.stages[0][2], 100);
    EXPECT_EQ(p.stages[0][3], 1.3);
    e.listClosed(1, 1, stagecode::Dwell);  // stage 1 as Dwell takes the low limit, not the start SP
    EXPECT_EQ(p.stages[0][2], -50);
    EXPECT_EQ(p.stages[0][3], 0);
    e.listClosed(1, 1, stagecode::Ramp);
    e.cellEdited(2, 1, QStringLiteral("100.0"));
    e.listClosed(1, 2, stagecode::Dwell);
    // From the second row on, a Dwell holds the setpoint of the row above, here the 100 just typed
    // into stage 1.
    EXPECT_EQ(p.stages[1][2], 100);
    e.cellEdited(2, 2, QStringLiteral("300.0"));  // typed into a Dwell row: replaced at once
    EXPECT_EQ(e.cellText(2, 2), QStringLiteral("100.0"));
    e.cellEdited(3, 2, QStringLiteral("2.00"));  // a ramp on a Dwell row
    EXPECT_EQ(p.stages[1][3], 0);
    e.cellEdited(4, 2, QStringLiteral("2.00"));
    EXPECT_EQ(p.stages[1][6], 2);
    e.listClosed(1, 3, stagecode::End);
    EXPECT_EQ(p.stages[2][9], -50);
    EXPECT_EQ(e.cellText(6, 3), QStringLiteral("1"));
    // Passes either when the cell refuses to open or when it opens with a maximum of 1.
    EXPECT_FALSE(e.editStarted(6, 3) && e.cellSpec(6, 3).max > 1) << "an End stage's jump step stays 1";
    e.cellEdited(7, 3, QStringLiteral("10000"));
    EXPECT_EQ(p.stages[2][8], 10000);
    e.listClosed(1, 3, stagecode::Jump);
    ASSERT_TRUE(e.editStarted(6, 3));
    EXPECT_EQ(e.cellSpec(6, 3).max, 3) << "a Jump stage may jump to any row";
    e.cellEdited(6, 3, QStringLiteral("2"));
    // The cell counts from 1 and the stored word from 0, so "2" is kept as 1.
    EXPECT_EQ(p.stages[2][7], 1);
    e.valueRefused(7, 3);
    EXPECT_EQ(p.stages[2][8], 1);
}

TEST(GridRules, WithoutTheEditRightTheGridIsLockedFromTheLayoutOn) {
    StageProfile p(ProfilerFamily::TSeries);
    ProfileEditor e(p);
    int loudAsked = 0;
    // The first check is the one that counts its calls, the second is silent. Both refuse right 19
    // and grant the others.
    e.setRightsChecks([&](int r) { ++loudAsked; return r != 19; }, [](int r) { return r != 19; });
    e.layout(tDevice());
    e.newProfile();
    EXPECT_TRUE(e.locked());
    p.setTotalStages(2);
    e.cellEdited(2, 1, QStringLiteral("100.0"));
    e.listClosed(1, 2, stagecode::End);
    EXPECT_EQ(p.stages[0][2], -50);
    EXPECT_EQ(p.stages[1][1], stagecode::Ramp);
    e.cellClicked(3, 2);
    EXPECT_EQ(e.curRow, 2) << "stages can still be selected";
    EXPECT_FALSE(e.setRampUnitsByUser(stagecode::UnitsPerMin));
    EXPECT_EQ(loudAsked, 0) << "the units lists ask silently";
    EXPECT_FALSE(e.setEventByUser(0, true));
    EXPECT_FALSE(e.insertStage());
    EXPECT_FALSE(e.setHeaderWordByUser(0, 7));
    EXPECT_EQ(p.header[0], 1);
    // The event, the insert and the header word asked aloud once each. The locked cells and the
    // units list added nothing.
    EXPECT_EQ(loudAsked, 3);
}

TEST(GridRules, SwitchingBetweenTimeAndRateClearsTheRampsOfCellsAndRecords) {
    StageProfile p(ProfilerFamily::TSeries);
    ProfileEditor e(p);
    e.layout(tDevice());
    p.stages[0][3] = 1.3;
    // Stage index 40 is beyond the rows shown, so this checks that the stored records are cleared
    // and not just the cells.
    p.stages[40][3] = 2.1;
    ASSERT_TRUE(e.setRampUnitsByUser(stagecode::MinsSecs));
    EXPECT_EQ(p.stages[0][3], 1.3) << "time to time keeps the ramps";
    ASSERT_TRUE(e.setRampUnitsByUser(stagecode::UnitsPerMin));
    EXPECT_EQ(p.stages[0][3], 0);
    EXPECT_EQ(p.stages[40][3], 0);
    EXPECT_EQ(e.cellSpec(3, 1).max, 5999);
    EXPECT_EQ(e.cellSpec(3, 1).decimals, 0);
    EXPECT_EQ(e.cellText(3, 1), QStringLiteral("0"));
    p.stages[0][3] = 55;
    // From one rate to another the number is kept, as between the two time units.
    ASSERT_TRUE(e.setRampUnitsByUser(stagecode::UnitsPerHr));
    EXPECT_EQ(p.stages[0][3], 55);
}

TEST(ProfilePlot, PointsOfThePartsExamples) {
    StageProfile p(ProfilerFamily::TSeries);
    p.setLowLimits(-50, 0);
    p.clear();
    EXPECT_EQ(profileplot::points(p, 1, 1), (QVector<QPointF>{{0, 0}, {0, -50}}));
    p.setTotalStages(4);
    // Durations are written with the minutes after the point, so 1.30 is one hour thirty and ends
    // at 1.5 hours. The Dwell of 2.00 then ends at 3.5, the Jump adds no point, and the End drops
    // to its word 9, here 0, at the same time.
    p.stages[0] = {0, stagecode::Ramp, 100, 1.30, 0, 0, 0, 0, 1, 0};
    p.stages[1] = {1, stagecode::Dwell, 100, 0, 0, 0, 2.00, 0, 1, 0};
    p.stages[2] = {2, stagecode::Jump, 100, 0, 0, 0, 0, 0, 3, 0};
    p.stages[3] = {3, stagecode::End, 100, 0, 0, 0, 0, 0, 1, 0};
    EXPECT_EQ(profileplot::points(p, 1, 4), (QVector<QPointF>{{0, 0}, {1.5, 100}, {3.5, 100}, {3.5, 0}}));
    // 1.55 is 1 h 55 min, so 1 + 55/60 = 1.9167 hours. In minutes and seconds 0.45 is 45 s, so
    // 45/3600 = 0.0125 hours.
    EXPECT_NEAR(durationHours(1.55, stagecode::HrsMins), 1.9167, 1e-4);
    EXPECT_NEAR(durationHours(0.45, stagecode::MinsSecs), 0.0125, 1e-9);
}
