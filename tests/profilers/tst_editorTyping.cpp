// An operator typing at speed into the profile grids: a click on a cell and the keys straight
// after it, every navigation key between two typed values, then Save; the file holds each typed
// value in its own cell and nothing else changed. Keys go where the keyboard sends them, to the
// widget with the focus, either all at once (nothing runs between them, as when keys arrive
// faster than the window draws) or through the window with the event loop turning after each.
#include "DemoProfilerFixture.h"
#include "profilers/ProfileGridView.h"
#include "profilers/ScheduleFile.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {
struct Keyboard {
    QWidget* window;
    bool throughWindow;
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) const {
        if (throughWindow) QTest::keyClick(window->windowHandle(), k, m);
        else QTest::keyClick(QApplication::focusWidget(), k, m);
    }
    void type(const QString& text) const {
        for (const QChar c : text) {
            if (throughWindow) QTest::keyClick(window->windowHandle(), c.toLatin1());
            else QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        }
    }
};

// One typed value: the cell (row from 1) and the text.
struct Typed {
    int row;
    GridField field;
    const char* text;
};
// A value typed, a navigation key, and a second value typed where the key led.
struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    Typed first, second;  // second.row 0: the same cell as the first
};

// Five stages: three ramps, a jump to stage 1 twice, an End stage.
StageProfile baseProfile(ProfilerFamily f) {
    StageProfile p(f);
    p.setLowLimits(-40, -20);
    p.clear();
    p.setTotalStages(5);
    for (int i = 0; i < 3; ++i) {
        p.stages[i][2] = 10.0 * (i + 1);
        p.stages[i][3] = 1;
    }
    p.stages[3][1] = stagecode::Jump;
    p.stages[3][2] = 30;
    p.stages[3][8] = 2;
    p.stages[4][1] = stagecode::End;
    p.stages[4][9] = 40;
    if (f == ProfilerFamily::QuillonSV) {
        for (int i = 0; i < 4; ++i) p.stages[i][10] = 50;
        p.stages[4][13] = 60;
    }
    return p;
}

// What the typed text stores, by the grid's rules for the base profile's stages.
void store(StageProfile& p, const Typed& t) {
    QVector<double>& s = p.stages[t.row - 1];
    const double v = QString::fromLatin1(t.text).toDouble();
    switch (t.field) {
        case GridField::Sp1: s[int(s[1]) == stagecode::End ? 9 : 2] = v; break;
        case GridField::JumpCycles: s[8] = v; break;
        case GridField::JumpStep: s[7] = v - 1; break;
        case GridField::StageType:
            if (QLatin1String(t.text) == QLatin1String("R")) {  // a Jump stage made a Ramp keeps the setpoints it showed
                s[1] = stagecode::Ramp;
                s[3] = s[6] = 0;
            } else if (QLatin1String(t.text) == QLatin1String("D")) {  // a Dwell takes the setpoints of the stage before
                s[1] = stagecode::Dwell;
                s[3] = s[6] = 0;
                s[2] = s[9] = p.shownSetpoint(t.row - 2, 1);
                if (p.family() == ProfilerFamily::QuillonSV) s[10] = s[13] = p.shownSetpoint(t.row - 2, 2);
            }  // any other key chooses nothing
            break;
        case GridField::HoldBack2: s[12] = stagecode::Band; break;  // "B"
        default: FAIL() << "no rule for the field";
    }
}

const KeyCase kCases[] = {
    {"Up", Qt::Key_Up, {}, {2, GridField::Sp1, "35"}, {1, GridField::Sp1, "25"}},
    {"Down", Qt::Key_Down, {}, {2, GridField::Sp1, "35"}, {3, GridField::Sp1, "25"}},
    {"PageUp", Qt::Key_PageUp, {}, {2, GridField::Sp1, "35"}, {1, GridField::Sp1, "25"}},
    {"PageDown", Qt::Key_PageDown, {}, {2, GridField::Sp1, "35"}, {5, GridField::Sp1, "25"}},
    {"Return", Qt::Key_Return, {}, {2, GridField::Sp1, "35"}, {0, GridField::Sp1, "25"}},
    {"Enter", Qt::Key_Enter, Qt::KeypadModifier, {2, GridField::Sp1, "35"}, {0, GridField::Sp1, "25"}},
    {"Escape", Qt::Key_Escape, {}, {2, GridField::Sp1, "35"}, {0, GridField::Sp1, "25"}},
    {"Right", Qt::Key_Right, {}, {4, GridField::JumpStep, "2"}, {4, GridField::JumpCycles, "35"}},
    {"Tab", Qt::Key_Tab, {}, {4, GridField::JumpStep, "2"}, {4, GridField::JumpCycles, "35"}},
    {"Left", Qt::Key_Left, {}, {4, GridField::JumpCycles, "35"}, {4, GridField::JumpStep, "2"}},
    {"Backtab", Qt::Key_Backtab, Qt::ShiftModifier, {4, GridField::JumpCycles, "35"}, {4, GridField::JumpStep, "2"}},
    {"Home", Qt::Key_Home, {}, {4, GridField::JumpCycles, "35"}, {4, GridField::StageType, "R"}},
    {"End", Qt::Key_End, {}, {4, GridField::JumpStep, "2"}, {4, GridField::None, "35"}},  // the last column
    {"Down from a list a key chose nothing in", Qt::Key_Down, {}, {1, GridField::StageType, "9"}, {2, GridField::StageType, "D"}},
};
}  // namespace

class EditorWindow : public DemoProfilers {
protected:
    frmProfiler* openWindow(bool svWindow) {
        frmProfiler* w = svWindow ? static_cast<frmProfiler*>(sv = openSvProfiler(link)) : static_cast<frmProfiler*>(t = openTseriesProfiler(link));
        if (!w) return nullptr;
        QApplication::setActiveWindow(w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        w->profTab->setCurrentIndex(0);
        return w;
    }
    void clickCell(frmProfiler& w, int row, int column) {
        ProfileGridView* g = w.pGrid;
        const QPoint at = g->visualRect(g->model()->index(row - 1, column - 1)).center();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
    }
};
class EditorTyping : public EditorWindow, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(EditorTyping, EveryValueLandsInItsOwnCellWhateverKeyMovesOn) {
    const auto [svWindow, throughWindow] = GetParam();
    frmProfiler* w = openWindow(svWindow);
    ASSERT_TRUE(w);
    const FamilyTraits& fam = w->family();
    const QString path = projectPath(QStringLiteral("%1/Keys.txt").arg(QLatin1String(fam.folder)));
    StageProfile base = baseProfile(fam.family);
    const QByteArray baseBytes = schedulefile::write(base, QStringLiteral("Keys"));
    const Keyboard keys{w, throughWindow};
    const GridField lastField = fam.columns[fam.gridColumns];
    for (const KeyCase& c : kCases) {
        SCOPED_TRACE(c.name);
        writeProjectFile(QStringLiteral("%1/Keys.txt").arg(QLatin1String(fam.folder)), baseBytes);
        target = path;
        boxes.clear();
        w->toolbarClicked(frmProfiler::OpenProfile);
        ASSERT_EQ(w->f_curProfileName, path) << shown();
        // A click on a cell, one on it again now that it is current, and the keys at once.
        const int column = fam.columnOf(c.first.field);
        clickCell(*w, c.first.row, column);
        clickCell(*w, c.first.row, column);
        Typed second = c.second;
        if (second.row == 0) second = {c.first.row, c.first.field, c.second.text};
        if (second.field == GridField::None) second.field = lastField;
        if (second.field == GridField::HoldBack2) second.text = "B";  // a list: its item's initial
        keys.type(QLatin1String(c.first.text));
        keys.key(c.key, c.modifiers);
        keys.type(QLatin1String(second.text));
        keys.key(Qt::Key_Return);

        StageProfile expected = schedulefile::read(baseBytes, w->profile).profile;
        if (c.key != Qt::Key_Escape) store(expected, c.first);
        store(expected, second);

        w->toolbarClicked(frmProfiler::SaveProfile);
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << shown();
        const QList<QByteArray> got = saved.readAll().split('\n');
        const QList<QByteArray> want = schedulefile::write(expected, QStringLiteral("Keys")).split('\n');
        ASSERT_EQ(got.size(), want.size()) << shown();
        for (qsizetype i = 0; i < want.size(); ++i) EXPECT_EQ(got[i].toStdString(), want[i].toStdString()) << "line " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, EditorTyping,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& i) {
                             return std::string(std::get<0>(i.param) ? "QuillonSV" : "TSeries") +
                                    (std::get<1>(i.param) ? "_ThroughTheWindow" : "_AllAtOnce");
                         });

// An editor opened by a double click or F2 edits its text with Left, Right, Home and End, and
// steps nothing: not by the wheel, not by the arrow or page keys, which close it and move on.
TEST_F(EditorWindow, AnEditorOpenedOnPurposeStepsNothing) {
    frmProfiler* w = openWindow(false);
    ASSERT_TRUE(w);
    const QString path = projectPath(QStringLiteral("tSchedules/Steps.txt"));
    StageProfile base = baseProfile(ProfilerFamily::TSeries);
    writeProjectFile(QStringLiteral("tSchedules/Steps.txt"), schedulefile::write(base, QStringLiteral("Steps")));
    target = path;
    w->toolbarClicked(frmProfiler::OpenProfile);
    ASSERT_EQ(w->f_curProfileName, path) << shown();
    const int sp = w->family().columnOf(GridField::Sp1);
    ProfileGridView* g = w->pGrid;
    auto editor = [&]() -> QDoubleSpinBox* {
        QWidget* f = QApplication::focusWidget();
        if (auto* spin = qobject_cast<QDoubleSpinBox*>(f)) return spin;
        return f ? qobject_cast<QDoubleSpinBox*>(f->parentWidget()) : nullptr;
    };
    for (const Qt::Key k : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown}) {
        SCOPED_TRACE(int(k));
        clickCell(*w, 2, sp);
        QTest::keyClick(g, Qt::Key_F2);
        QDoubleSpinBox* spin = editor();
        ASSERT_NE(spin, nullptr);
        QWheelEvent up(QPointF(4, 4), spin->mapToGlobal(QPointF(4, 4)), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        for (int i = 0; i < 3; ++i) QApplication::sendEvent(spin, &up);
        QTest::keyClick(QApplication::focusWidget(), k);
        EXPECT_EQ(editor(), nullptr) << "the key closed the editor";
        EXPECT_NE(g->currentRow(), 1) << "and moved";
    }
    // Double click, caret to the end, one digit changed.
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(1, sp - 1)).center());
    ASSERT_NE(editor(), nullptr);
    for (const Qt::Key k : {Qt::Key_Home, Qt::Key_End, Qt::Key_Left, Qt::Key_Right, Qt::Key_Backspace})
        QTest::keyClick(QApplication::focusWidget(), k);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(w->profile.stages[1][2], 20.7);
    w->toolbarClicked(frmProfiler::SaveProfile);
    base.stages[1][2] = 20.7;
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().toStdString(), schedulefile::write(base, QStringLiteral("Steps")).toStdString());
}

// The Quillon SV start stage may not pass the limit the controller reports in register 25,
// whether it is typed, stepped with the keys or the wheel, or clicked.
TEST_F(DemoProfilers, TheQuillonStartStageKeepsTheControllersLimitHoweverItIsChanged) {
    ASSERT_EQ(sim->command(QStringLiteral("set 4 r25 3")), QStringLiteral("ok"));
    sv = openSvProfiler(link);
    ASSERT_TRUE(sv);
    QApplication::setActiveWindow(sv.data());
    ASSERT_TRUE(QTest::qWaitForWindowActive(sv.data()));
    ASSERT_TRUE(waitFor([&] { return services->comms->rawRegisterImage[3][24] == 3; }, 5000));
    QSpinBox* entry = sv->startStage;
    auto* text = entry->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    struct Way {
        const char* name;
        std::function<void()> change;
    };
    const Way ways[] = {
        {"typed after a click in the text", [&] { QTest::mouseClick(text, Qt::LeftButton); QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier); QTest::keyClicks(text, QStringLiteral("9")); }},
        {"typed after tabbing in", [&] { entry->setFocus(Qt::TabFocusReason); QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier); QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12")); }},
        {"stepped with the keys", [&] { entry->setFocus(Qt::TabFocusReason); for (int i = 0; i < 6; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up); QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp); }},
        {"wheeled", [&] { QWheelEvent up(QPointF(5, 5), entry->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false); for (int i = 0; i < 6; ++i) QApplication::sendEvent(entry, &up); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        entry->clearFocus();
        entry->setMaximum(63);  // as the window opens
        entry->setValue(0);
        way.change();
        QTest::keyClick(entry, Qt::Key_Tab);
        EXPECT_LE(entry->value(), 3);
        EXPECT_EQ(entry->maximum(), 3);
    }
    // What Run sends is within the limit.
    entry->setValue(0);
    QTest::mouseClick(text, Qt::LeftButton);
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(text, QStringLiteral("92"));
    sv->RunBtn->click();
    ASSERT_TRUE(waitFor([&] { return requestsOf(4, 6).size() >= 2; })) << shown();
    EXPECT_LE(requestsOf(4, 6)[0][QStringLiteral("value")].toInt(), 3);
    EXPECT_EQ(requestsOf(4, 6)[0][QStringLiteral("addr")].toInt(), 14) << "register 15";
}
