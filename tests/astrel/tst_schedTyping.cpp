// An operator moving and typing at speed in the Astrel schedule grid over the demo's own
// schedule: arrow keys move between cells and change nothing, and each typed value lands in its
// own cell. Keys go to the widget with the focus, all at once or through the window.
#include "AstrelFixture.h"

#include "app/configReaders.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableWidget>

namespace {
// A cell of the grid (row from 1, grid column) and what is typed into it.
struct Typed {
    int row, column;
    const char* text;
};
struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    Typed first, second;  // second.row 0: the cell of the first
};
constexpr int kHours = 0, kRecCnt = 3, kRecStep = 4, kLast = -1;  // kLast: the last loop column
const KeyCase kCases[] = {
    {"Up", Qt::Key_Up, {}, {3, kRecCnt, "7"}, {2, kRecCnt, "5"}},
    {"Down", Qt::Key_Down, {}, {2, kRecCnt, "7"}, {3, kRecCnt, "5"}},
    {"PageUp", Qt::Key_PageUp, {}, {3, kRecCnt, "7"}, {1, kRecCnt, "5"}},
    {"PageDown", Qt::Key_PageDown, {}, {2, kRecCnt, "7"}, {4, kRecCnt, "5"}},
    {"Return", Qt::Key_Return, {}, {3, kRecCnt, "7"}, {0, 0, "5"}},
    {"Enter", Qt::Key_Enter, Qt::KeypadModifier, {3, kRecCnt, "7"}, {0, 0, "5"}},
    {"Escape", Qt::Key_Escape, {}, {3, kRecCnt, "7"}, {0, 0, "5"}},
    {"Right", Qt::Key_Right, {}, {3, kRecCnt, "7"}, {3, kRecStep, "3"}},
    {"Tab", Qt::Key_Tab, {}, {3, kRecCnt, "7"}, {3, kRecStep, "3"}},
    {"Left", Qt::Key_Left, {}, {3, kRecStep, "3"}, {3, kRecCnt, "7"}},
    {"Backtab", Qt::Key_Backtab, Qt::ShiftModifier, {3, kRecStep, "3"}, {3, kRecCnt, "7"}},
    {"Home", Qt::Key_Home, {}, {3, kRecCnt, "7"}, {3, kHours, "5"}},
    {"End", Qt::Key_End, {}, {3, kRecCnt, "7"}, {3, kLast, "45"}},
};
}  // namespace

class SchedTyping : public AstrelViewTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        AstrelViewTest::SetUp();
        copyDemoDefaults();
        readConfigFiles(*services, ConfigRead::StartUp);
        services->screenConfig->readScreenConfigFile();
        QDir().mkpath(projectPath(QStringLiteral("Schedules")));
        QFile demo(demoFolder() + QStringLiteral("/Schedules/Demo.txt"));
        ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
        original = demo.readAll();
        // Stage 3 repeats twice, as an operator sets it: a value an arrow key could step.
        QList<QByteArray> lines = original.split('\n');
        QList<QByteArray> stage3 = lines[3].split(',');
        ASSERT_EQ(stage3[10], "0");
        stage3[10] = "2";
        lines[3] = stage3.join(',');
        original = lines.join('\n');
        startBus(QStringLiteral("1:0,2:2,3:8,4:18,5:14"));
        ASSERT_TRUE(open());
        view->mainViewTab->setCurrentIndex(1);
        view->askSchedulePath = [this](bool) { return projectPath(QStringLiteral("Schedules/Demo.txt")); };
        area->activateWindow();
        QApplication::setActiveWindow(area.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(area.get()));
        grid = view->profGrid;
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        if (GetParam()) QTest::keyClick(area->windowHandle(), k, m);
        else QTest::keyClick(QApplication::focusWidget(), k, m);
    }
    void type(const char* text) {
        for (const char* c = text; *c; ++c) {
            if (GetParam()) QTest::keyClick(area->windowHandle(), *c);
            else QTest::keyClick(QApplication::focusWidget(), *c);
        }
    }
    void click(int row, int column) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row - 1, column)).center());
    }
    // Opens the demo schedule afresh.
    void reopen() {
        writeProjectFile(QStringLiteral("Schedules/Demo.txt"), original);
        view->schedButton(frm_MainFacePlate::OpenSched);
        ASSERT_EQ(grid->rowCount(), 4) << boxTexts().join(QLatin1Char('|')).toStdString();
    }
    QList<QByteArray> saved() {
        view->schedButton(frm_MainFacePlate::SaveSched);
        QFile f(projectPath(QStringLiteral("Schedules/Demo.txt")));
        return f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>{};
    }
    // The demo file with `text` stored in the cell, as the grid's columns map onto the words.
    void store(QList<QByteArray>& lines, const Typed& t) const {
        QList<QByteArray> w = lines[t.row].split(',');
        const int v = QByteArray(t.text).toInt();
        const int column = t.column == kLast ? grid->columnCount() - 1 : t.column;
        if (column == kHours) w[0] = QByteArray::number(v);
        if (column == kRecCnt) w[10] = QByteArray::number(v);
        if (column == kRecStep) w[9] = QByteArray::number((w[9].toInt() & ~0xFF) | v);
        if (column >= 5) w[13 + column - 5] = QByteArray::number(v);
        lines[t.row] = w.join(',');
    }

    QByteArray original;
    QTableWidget* grid = nullptr;
};

// Moving through the grid with every navigation key and no typing changes nothing.
TEST_P(SchedTyping, MovingChangesNothing) {
    reopen();
    click(1, kHours);
    click(3, kRecCnt);  // stage 3 repeats twice
    for (const Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Tab, Qt::Key_Up, Qt::Key_Tab, Qt::Key_Right, Qt::Key_Left, Qt::Key_PageDown,
                            Qt::Key_PageUp, Qt::Key_End, Qt::Key_Home, Qt::Key_Return, Qt::Key_Down})
        key(k);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    const QList<QByteArray> got = saved(), want = original.split('\n');
    ASSERT_EQ(got.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i) EXPECT_EQ(got[i].toStdString(), want[i].toStdString()) << "line " << i + 1;
    EXPECT_TRUE(boxes.isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
}

TEST_P(SchedTyping, EveryValueLandsInItsOwnCellWhateverKeyMovesOn) {
    for (const KeyCase& c : kCases) {
        SCOPED_TRACE(c.name);
        reopen();
        click(c.first.row, c.first.column);
        click(c.first.row, c.first.column);
        type(c.first.text);
        key(c.key, c.modifiers);
        type(c.second.text);
        key(Qt::Key_Return);
        QList<QByteArray> want = original.split('\n');
        if (c.key != Qt::Key_Escape) store(want, c.first);
        store(want, c.second.row ? c.second : Typed{c.first.row, c.first.column, c.second.text});
        const QList<QByteArray> got = saved();
        ASSERT_EQ(got.size(), want.size());
        for (qsizetype i = 0; i < want.size(); ++i) EXPECT_EQ(got[i].toStdString(), want[i].toStdString()) << "line " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, SchedTyping, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "ThroughTheWindow" : "AllAtOnce"; });
