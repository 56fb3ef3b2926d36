// The schedule model without a window: clearing, the stage operations and the grid's row rule.
#include "astrel/profileCls.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace astrel;

namespace {
// Stage s carries its own number in word 0 (hours) and 100 + s in word 13, so moves show.
profileCls numbered(int stages) {
    profileCls m;
    m.clearProfArray();
    // Fills all stages up to kMaxStages, not just the counted ones, so a test can see whether an
    // operation touched stages above the count. Inserting at 6 of 5, for example, must leave the 6
    // in stage 6.
    for (int s = 1; s <= kMaxStages; ++s) {
        m.setProfileDataArray(stp::Hours, s, s);
        m.setProfileDataArray(stp::FirstLoopSp, s, 100 + s);
    }
    // The count is set separately because clearing leaves it at 1 and filling stages does not
    // raise it.
    m.setStageCount(stages);
    return m;
}
// Compares the whole stage with emptyStage(), so a single leftover word in a setpoint or event
// column makes it false.
bool isEmpty(const profileCls& m, int s) { return m.table()[s] == emptyStage(); }
}  // namespace

TEST(ScheduleModel, ClearedScheduleHasTheHeaderOfANewScheduleAndEmptyStages) {
    profileCls m;
    // Puts a value in stage 7 first, so the test shows that clearing overwrites old data and does
    // not merely rely on a new object being empty.
    m.setProfileDataArray(5, 7, 3.5);
    m.clearProfArray();
    // Word 1 is month 1 of year 0 and word 2 is day 1 in the high byte, 1 * 256. The five name
    // words hold 32 each, which differs from the 8224 that padding a name writes. Word 9 is the
    // stage count, 1.
    const double head[] = {0, 1, 256, 0, 32, 32, 32, 32, 32, 1};
    for (int w = 0; w < kSchedWords; ++w) EXPECT_EQ(m.profileDataArray(w, 0), w < 10 ? head[w] : 0) << w;
    // Word 9 means something else here than in the header: in a stage it is the recycle step,
    // whose cleared value is 1. ASSERT stops at the first mismatch, where EXPECT could report up
    // to 99 * 28 of them.
    for (int s = 1; s <= kMaxStages; ++s)
        for (int w = 0; w < kSchedWords; ++w) ASSERT_EQ(m.profileDataArray(w, s), w == 9 ? 1 : 0) << s << ":" << w;
    EXPECT_EQ(m.stageCount(), 1);
    // Grid row 1: 0, 0, 0, 0, 1 and 0 in every loop column.
    const double row[] = {0, 0, 0, 0, 1};
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(m.cell(1, c), row[c - 1]) << c;
    for (int c = 6; c <= 20; ++c) EXPECT_EQ(m.cell(1, c), 0.0) << c;
    // Five time and recycle columns plus fifteen loop columns make 20, so 21 is the first column
    // without a value. An unknown column gives nullopt and does not throw, unlike the word access
    // tested below.
    EXPECT_EQ(m.cell(1, 21), std::nullopt);
}

TEST(ScheduleModel, IndexesOutsideTheTableAreRefused) {
    profileCls m;
    // Valid words are 0 to 27 and valid stages 0 to 99, with 0 the header. The first index past
    // each end and a negative one are tried.
    EXPECT_THROW(m.profileDataArray(28, 0), std::out_of_range);
    EXPECT_THROW(m.profileDataArray(0, 100), std::out_of_range);
    EXPECT_THROW(m.setProfileDataArray(-1, 0, 1), std::out_of_range);
}

// Each row starts from a freshly numbered schedule, applies one operation and checks the stage
// moves through the hours word. Refused operations are in the table too, and they must leave both
// the count and the stages as they were.
TEST(ScheduleModel, StageOperationsTable) {
    enum class Op { Insert, Delete };
    struct Case {
        const char* what;
        Op op;
        int stage, stages;
        bool done;
        int current;       // stage current afterwards
        int stagesAfter;   // header word 9
        // Entries not given are zero, so a list shorter than four pairs also ends where the
        // initialiser stops.
        int hoursAt[4][2]; // {stage, expected word 0}; stage 0 ends the list
        int emptyFrom;     // every stage from here up is empty (0: not checked)
    };
    const Case cases[] = {
        {"insert at 1 of 98", Op::Insert, 1, 98, true, 1, 99, {{1, 0}, {2, 1}, {99, 98}, {0, 0}}, 0},
        {"insert at 98 of 98", Op::Insert, 98, 98, true, 98, 99, {{97, 97}, {98, 0}, {99, 98}, {0, 0}}, 0},
        {"insert into a full schedule", Op::Insert, 99, 99, false, 99, 99, {{99, 99}, {98, 98}, {0, 0}}, 0},
        {"insert past the end", Op::Insert, 6, 5, false, 6, 5, {{5, 5}, {6, 6}, {0, 0}}, 0},
        {"delete the last stage", Op::Delete, 5, 5, true, 4, 4, {{4, 4}, {3, 3}, {0, 0}}, 5},
        {"delete stage 1", Op::Delete, 1, 5, true, 1, 4, {{1, 2}, {4, 5}, {0, 0}}, 5},
        {"delete stage 99 of 99", Op::Delete, 99, 99, true, 98, 98, {{98, 98}, {0, 0}}, 99},
        {"delete the only stage", Op::Delete, 1, 1, false, 1, 1, {{1, 1}, {0, 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        profileCls m = numbered(c.stages);
        // An insert only reports success, so the current stage stays the one inserted at. A delete
        // returns the new current stage: deleting 5 of 5 gives 4, while deleting 1 of 5 keeps 1.
        int current = c.stage;
        bool done;
        if (c.op == Op::Insert) {
            done = m.insertProfSegment(c.stage, c.stages);
        } else {
            const auto r = m.deleteProfSegment(c.stage, c.stages);
            done = r.has_value();
            if (r) current = *r;
        }
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(current, c.current);
        EXPECT_EQ(m.stageCount(), c.stagesAfter);
        for (const auto& h : c.hoursAt) {
            if (!h[0]) break;
            EXPECT_EQ(m.profileDataArray(stp::Hours, h[0]), h[1]) << "stage " << h[0];
        }
        // Checked only after a successful insert, because a refused one leaves the old numbered
        // data in that stage.
        if (c.op == Op::Insert && done) {
            EXPECT_TRUE(isEmpty(m, c.stage));
        }
        // After a delete, everything above the new count must be empty, not just the freed stage.
        // Deleting 5 of 5 empties 5 to 99, although numbered() had filled them all. With emptyFrom
        // 0 the loop starts beyond the last stage and checks nothing.
        for (int s = c.emptyFrom ? c.emptyFrom : kSchedStages; s <= kMaxStages; ++s) EXPECT_TRUE(isEmpty(m, s)) << s;
    }
}

// A recycle step is a plain stage number inside a word, and moving stages does not adjust it.
// After the insert at 2, old stage 3 sits at 4 and still names stage 2, which is now the new empty
// stage.
TEST(ScheduleModel, InsertAndDeleteMoveWholeStagesWithoutRenumberingRecycleSteps) {
    profileCls m = numbered(4);
    m.setProfileDataArray(stp::RecycleStep, 3, 2 + 512);  // recycle to 2, wait mode 2
    ASSERT_TRUE(m.insertProfSegment(2, 4));
    EXPECT_EQ(m.profileDataArray(stp::RecycleStep, 4), 2 + 512);
    EXPECT_EQ(m.profileDataArray(stp::FirstLoopSp, 4), 103);
    // The count passed is 5 because the insert above raised it from 4. The delete brings the moved
    // stage back to 3.
    ASSERT_TRUE(m.deleteProfSegment(2, 5));
    EXPECT_EQ(m.profileDataArray(stp::RecycleStep, 3), 2 + 512);
    EXPECT_EQ(m.cell(3, 5), 2.0);
}

// Copying takes a snapshot of the stage, so later edits to the source do not reach the paste.
// Pasting writes over an existing stage and never changes the stage count.
TEST(ScheduleModel, PasteNeedsACopyAndOverwritesTheWholeStage) {
    profileCls m = numbered(3);
    // With nothing copied yet the paste is refused and stage 2 keeps its own number.
    EXPECT_FALSE(m.pasteSegment(2));
    EXPECT_EQ(m.profileDataArray(stp::Hours, 2), 2);
    m.copySegment(3);
    m.setProfileDataArray(stp::EventsLow, 3, -32768);
    ASSERT_TRUE(m.pasteSegment(1));
    EXPECT_EQ(m.profileDataArray(stp::Hours, 1), 3);
    EXPECT_EQ(m.profileDataArray(stp::FirstLoopSp, 1), 103);
    EXPECT_EQ(m.profileDataArray(stp::EventsLow, 1), 0);  // the copy, not the stage as it is now
    EXPECT_EQ(m.stageCount(), 3);
    // The copy outlives New.
    m.clearProfArray();
    ASSERT_TRUE(m.pasteSegment(1));
    EXPECT_EQ(m.profileDataArray(stp::Hours, 1), 3);
}

// The count only says how many stages are in use. Lowering it from 10 to 3 and raising it again
// must bring stage 9 back with its data.
TEST(ScheduleModel, LoweringTheStageCountKeepsTheStagesAbove) {
    profileCls m = numbered(10);
    m.setStageCount(3);
    m.setStageCount(10);
    EXPECT_EQ(m.profileDataArray(stp::Hours, 9), 9);
}

TEST(ScheduleModel, NamePackedTwoCharactersAWordLowByteFirst) {
    profileCls m;
    m.clearProfArray();
    m.convertProfName(QStringLiteral("AB"));
    EXPECT_EQ(m.profileDataArray(4, 0), 66 * 256 + 65);
    // Unused name words are filled with two spaces each, 8224.
    for (int w = 5; w <= 8; ++w) EXPECT_EQ(m.profileDataArray(w, 0), 32 * 256 + 32);
    m.convertProfName(QStringLiteral("Default"));
    // The first word is 'e' * 256 + 'D', 101 * 256 + 68 = 25924. The odd seventh letter shares its
    // word with a space: 32 * 256 + 116 = 8308.
    const double want[] = {25924, 24934, 27765, 8308, 8224};
    for (int j = 0; j < 5; ++j) EXPECT_EQ(m.profileDataArray(4 + j, 0), want[j]);
    // Five words hold ten characters, so the last two of these twelve are dropped.
    m.convertProfName(QStringLiteral("ABCDEFGHIJKL"));
    EXPECT_EQ(m.scheduleName(), QStringLiteral("ABCDEFGHIJ"));
    // A high byte of 128 or more is a negative word.
    m.convertProfName(QString(QChar(0xE9)) + QString(QChar(0xE9)));
    // 0xE9E9 is 59881 unsigned and -5655 as a signed 16-bit word. Reading the name back must still
    // give both characters.
    EXPECT_EQ(m.profileDataArray(4, 0), int16_t(0xE9E9));
    EXPECT_EQ(m.scheduleName().left(2), QString(QChar(0xE9)) + QString(QChar(0xE9)));
}

TEST(ScheduleModel, RowRuleSplitsBytesAndLeavesWordsOutsideSixteenBitsUnshown) {
    profileCls m;
    m.clearProfArray();
    // Minutes are the high byte and seconds the low byte: 30 * 256 + 15 = 7695 shows as 30 and 15
    // in columns 2 and 3.
    m.setProfileDataArray(stp::MinSec, 1, 30 * 256 + 15);
    m.setProfileDataArray(stp::RecycleCount, 1, 7);
    m.setProfileDataArray(stp::RecycleStep, 1, 1024 + 4);
    m.setProfileDataArray(13 + 2, 1, 80.5);  // loop 3
    EXPECT_EQ(m.cell(1, 2), 30.0);
    EXPECT_EQ(m.cell(1, 3), 15.0);
    EXPECT_EQ(m.cell(1, 4), 7.0);
    EXPECT_EQ(m.cell(1, 5), 4.0);
    EXPECT_EQ(m.cell(1, 8), 80.5);
    // Writing one half must preserve the other: the seconds change to 45 and the word becomes
    // 7725, with the 30 minutes intact.
    ASSERT_TRUE(m.setCell(1, 3, 45));
    EXPECT_EQ(m.profileDataArray(stp::MinSec, 1), 30 * 256 + 45);
    ASSERT_TRUE(m.setCell(1, 5, 2));
    EXPECT_EQ(m.profileDataArray(stp::RecycleStep, 1), 1024 + 2);  // wait mode kept
    // 70000 does not fit in 16 bits, so it has no bytes to show. Editing one half is refused as
    // well, since there is no valid other half to keep.
    m.setProfileDataArray(stp::MinSec, 1, 70000);
    EXPECT_EQ(m.cell(1, 2), std::nullopt);
    EXPECT_FALSE(m.setCell(1, 2, 5));
}
