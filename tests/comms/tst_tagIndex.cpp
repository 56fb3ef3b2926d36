/*
 * Checks how commsCls handles table indexes at and beyond its edges: tagAt gives a null pointer
 * outside, while tag still gives something that can be written and reads back invalid. Tests that
 * write outside first call markEdges and end with expectTableUntouched, so a stray write shows up
 * as an extra or changed cell. Warnings pass through the installed message handler into the
 * fixture's list, which shows when a bad index is reported.
 */
#include "comms/commsCls.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <climits>

namespace {
struct Index {
    int column, row;
};
// Each side of the table, one past it and far past it.
const Index kOutside[] = {
    {tagcol::LiveValue, -1},      {tagcol::LiveValue, kTagRows}, {tagcol::LiveValue, kTagRows + 60},
    {tagcol::LiveValue, INT_MAX}, {tagcol::TagName, INT_MIN},   {-1, 0},
    {kTagColumns, 0},             {INT_MAX, kTagRows - 1},      {INT_MIN, INT_MIN},
};

// Qt's handler is a plain function with no user data, so the running test's list is reached
// through this pointer. Null means nothing is collected.
QStringList* g_warnings = nullptr;
void collect(QtMsgType type, const QMessageLogContext& ctx, const QString& text) {
    // Other categories and severities are dropped here without being passed on, so the counts in
    // the tests cover only this category's warnings.
    if (g_warnings && type == QtWarningMsg && QLatin1String(ctx.category) == QLatin1String("kestova.comms")) g_warnings->append(text);
}

class TagIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_warnings = &warnings;
        previous = qInstallMessageHandler(collect);
    }
    void TearDown() override {
        qInstallMessageHandler(previous);
        g_warnings = nullptr;
    }
    // Every cell still holds what markEdges left: nothing written outside reached the table.
    void expectTableUntouched() const {
        // Needs markEdges first: its two cells must be the only valid ones among all columns and
        // rows.
        int valid = 0;
        for (int r = 0; r < kTagRows; ++r)
            for (int col = 0; col < kTagColumns; ++col) valid += c.tag(col, r).isValid();
        EXPECT_EQ(valid, 2);
        EXPECT_EQ(c.tag(0, 0).toString(), QStringLiteral("first"));
        EXPECT_EQ(c.tag(kTagColumns - 1, kTagRows - 1).toString(), QStringLiteral("last"));
    }
    void markEdges() {
        c.tag(0, 0) = QStringLiteral("first");
        c.tag(kTagColumns - 1, kTagRows - 1) = QStringLiteral("last");
    }
    commsCls c;
    QStringList warnings;
    QtMessageHandler previous = nullptr;
};
}  // namespace

TEST_F(TagIndexTest, TheEdgesOfTheTableAreCells) {
    ASSERT_NE(c.tagAt(0, 0), nullptr);
    ASSERT_NE(c.tagAt(kTagColumns - 1, kTagRows - 1), nullptr);
    EXPECT_EQ(c.tagAt(kTagColumns - 1, kTagRows - 1), &c.tag(kTagColumns - 1, kTagRows - 1));
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(TagIndexTest, AnIndexOutsideIsNoCellAndNeverThrows) {
    markEdges();
    for (const Index& i : kOutside) {
        SCOPED_TRACE(QStringLiteral("column %1 row %2").arg(i.column).arg(i.row).toStdString());
        EXPECT_EQ(c.tagAt(i.column, i.row), nullptr);
        EXPECT_NO_THROW(c.tag(i.column, i.row) = QStringLiteral("written outside"));
        EXPECT_NO_THROW(EXPECT_FALSE(c.tag(i.column, i.row).isValid()));  // what was written is gone
        EXPECT_NO_THROW(EXPECT_FALSE(std::as_const(c).tag(i.column, i.row).isValid()));
    }
    expectTableUntouched();
}

TEST_F(TagIndexTest, ABadIndexIsReportedOnceWhileItRepeats) {
    for (int tick = 0; tick < 5; ++tick) c.tag(tagcol::LiveValue, kTagRows);
    ASSERT_EQ(warnings.size(), 1);
    // The expected text fixes LiveValue at 6 and kTagRows at 7680, the first row past the end.
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("column 6, row 7680"))) << warnings[0].toStdString();
    c.tag(-1, 3);
    c.tag(-1, 3);
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings[1].contains(QStringLiteral("column -1, row 3"))) << warnings[1].toStdString();
    c.tag(tagcol::LiveValue, kTagRows);  // back to the first: a new episode
    EXPECT_EQ(warnings.size(), 3);
}

TEST_F(TagIndexTest, ADecodedWordForARowOutsideIsDropped) {
    markEdges();
    for (int row : {-1, kTagRows, kTagRows + 59, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(row);
        bool formatted = false;
        EXPECT_NO_THROW(c.setLiveFromWord(row, 1234, [&] {
            formatted = true;
            return QVariant(QStringLiteral("12.34"));
        }));
        EXPECT_FALSE(formatted);
    }
    // Each row differs from the one before, so five calls give five warnings and none is held back
    // as a repeat.
    EXPECT_EQ(warnings.size(), 5);
    expectTableUntouched();
}
