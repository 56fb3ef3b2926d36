// The schedule options dialog: stage wait-for words, guaranteed-soak bands, loops not profiled
// and automatic start, driven through the dialog's widgets; the saved file that results.
#include "AstrelFixture.h"

#include "astrel/AstrelScheduleFile.h"
#include "astrel/ScheduleOptions.h"
#include "astrel/frmGaurSoak.h"
#include "astrel/profileCls.h"
#include "comms/ControllerType.h"
#include "platform/widgets/InstrNumberBox.h"
#include "security/securityCls.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using namespace astrel;

// Gives each test a cleared three-stage schedule for one device. The dialogs edit the shared
// profile in the services directly, so tests act on widgets and then read the words from model().
class ScheduleOptionsTest : public AstrelViewTest {
protected:
    void SetUp() override {
        AstrelViewTest::SetUp();
        astrelDevice(1, 0, QStringLiteral("Oven"));
        model().clearProfArray();
        model().setStageCount(3);
    }
    profileCls& model() { return *svc().profile; }
    // Shows the dialog without running a modal loop, so the test keeps control and can drive it.
    // The caller owns it, and several may be open on the same schedule at once. Stage 2 is the
    // default because it has a neighbour on each side.
    std::unique_ptr<frmGaurSoak> dialog(frmGaurSoak::Opening how, int stage = 2) {
        auto d = std::make_unique<frmGaurSoak>(stage);
        d->openFor(how, 1);
        d->show();
        return d;
    }
    template <class W>
    static W* child(frmGaurSoak& d, const char* name) {
        W* w = d.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // A click on the item's check box, on the list's own tab, as a user does.
    static void tick(frmGaurSoak& d, const char* list, int item, bool on) {
        auto* w = child<QTreeWidget>(d, list);
        // The list's tab must be in front, or the click would land on a hidden widget.
        d.eventsTab->setCurrentWidget(w);
        // A click toggles the box, so it is sent only when the state differs from the wanted one.
        // Otherwise ticking an already ticked item would clear it.
        if ((w->topLevelItem(item)->checkState(0) == Qt::Checked) != on) clickCheckBox(w, w->model()->index(item, 0));
    }
    static void choose(frmGaurSoak& d, const char* combo, int index) {
        auto* c = child<QComboBox>(d, combo);
        // Setting the index in code does not emit activated, which Qt sends only for a user's
        // choice. It is emitted by hand so that handlers bound to it run.
        c->setCurrentIndex(index);
        emit c->activated(index);
    }
    static void type(frmGaurSoak& d, const char* grid, int row, const QString& text) {
        // Changing the item's text raises the table's change signal as a finished edit would,
        // without opening an editor. A refusal shows in the item's text afterwards.
        child<QTableWidget>(d, grid)->item(row, 0)->setText(text);
    }
    static QString cell(frmGaurSoak& d, const char* grid, int row) { return child<QTableWidget>(d, grid)->item(row, 0)->text(); }
    static void enter(frmGaurSoak& d, const char* box, const QString& text) {
        auto* b = child<InstrNumberBox>(d, box);
        b->setFocus();
        // Selecting the old content first makes the typed keys replace it instead of being added
        // to it. Return then commits the value.
        b->selectAll();
        QTest::keyClicks(b, text);
        QTest::keyClick(b, Qt::Key_Return);
    }
    static QStringList visibleTabs(frmGaurSoak& d) {
        QStringList out;
        // The tab widget also counts hidden tabs, so each one is asked whether it is visible.
        for (int i = 0; i < d.eventsTab->count(); ++i)
            if (d.eventsTab->isTabVisible(i)) out << d.eventsTab->tabText(i);
        return out;
    }
    // Turns on the access checks for a level 1 user who lacks right 19. Words can still be written
    // straight through model(), which lets a test prepare data after calling this.
    void denyRight19() {
        securityCls& s = *services->security;
        s.Enable21Cfr = true;
        s.CurUserLevel = 1;
        s.setOperArray(19, false);
    }
};

TEST_F(ScheduleOptionsTest, WaitForTicksSetTheStageBitWordsByNumber) {
    services->ctrlData->devSetup[1][3] = 16;
    auto d = dialog(frmGaurSoak::WaitFor);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Wait For Events"));
    EXPECT_EQ(visibleTabs(*d), (QStringList{"Loop", "Monitor", "Digital", "Delta"}));
    EXPECT_EQ(d->eventsTab->currentIndex(), frmGaurSoak::LoopTab);
    // The rows build on each other within one word. Loop 2 gives 2 and adding loop 1 gives 3;
    // inputs 11 and 15 together give 2048 - 32768 = -30720. Reordering rows changes the expected
    // values.
    const struct {
        const char* list;
        int item, word;
        double want;
    } cases[] = {
        {"loopList", 1, stp::WaitLoops, 2},      // loop 2
        {"loopList", 0, stp::WaitLoops, 3},
        {"monList", 1, stp::WaitPoints, 2},      // point 2
        {"digiList", 11, stp::WaitInputs, 2048},
        {"digiList", 15, stp::WaitInputs, 2048 - 32768},  // bit 15: held negative
        {"deltaList", 0, stp::WaitDeltas, 1},
    };
    for (const auto& c : cases) {
        tick(*d, c.list, c.item, true);
        EXPECT_EQ(model().profileDataArray(c.word, 2), c.want) << c.list << " " << c.item;
    }
    // Unticking must remove bit 11 alone, even while the word is negative because of bit 15.
    tick(*d, "digiList", 11, false);
    EXPECT_EQ(model().profileDataArray(stp::WaitInputs, 2), -32768);
    // Only the dialog's own stage changed.
    for (int w : {stp::WaitLoops, stp::WaitPoints, stp::WaitInputs, stp::WaitDeltas}) EXPECT_EQ(model().profileDataArray(w, 1), 0) << w;
    EXPECT_EQ(child<QTreeWidget>(*d, "loopList")->topLevelItem(1)->text(0), QStringLiteral("Humidity PV"));
    EXPECT_EQ(child<QTreeWidget>(*d, "monList")->topLevelItem(0)->text(0), QStringLiteral("Probe 1"));

    // Opened again, the lists show each item once with the stored ticks.
    d.reset();
    d = dialog(frmGaurSoak::WaitFor);
    auto* loops = child<QTreeWidget>(*d, "loopList");
    ASSERT_EQ(loops->topLevelItemCount(), 2);
    EXPECT_EQ(loops->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(child<QTreeWidget>(*d, "digiList")->topLevelItem(11)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(child<QTreeWidget>(*d, "digiList")->topLevelItem(15)->checkState(0), Qt::Checked);
}

TEST_F(ScheduleOptionsTest, WaitModeKeepsTheRecycleStageAndSetpointsKeepOneDecimal) {
    // The mode is the high byte and the recycle stage the low one, so 7 with mode 1 becomes 256 +
    // 7 = 263. The last two rows start with high bytes 3 and 4, which shows that the old mode is
    // replaced, not added to: 775 with mode 2 gives 519.
    const struct {
        double word9;
        int mode;
        double want;
    } cases[] = {{1, 2, 513}, {513, 0, 1}, {7, 1, 263}, {263 + 512, 2, 519}, {0x0405, 1, 0x0105}};
    for (const auto& c : cases) {
        // The word is written before the dialog is built, so each case needs its own dialog.
        model().setProfileDataArray(stp::RecycleStep, 2, c.word9);
        auto d = dialog(frmGaurSoak::WaitFor);
        choose(*d, "waitModeCombo", c.mode);
        EXPECT_EQ(model().profileDataArray(stp::RecycleStep, 2), c.want) << c.word9 << " mode " << c.mode;
    }
    // A high byte naming no mode shows no selection and stays until a mode is chosen.
    model().setProfileDataArray(stp::RecycleStep, 2, 3 * 256 + 4);
    // Merely opening the dialog must not write, or an unknown mode would be lost by looking at it.
    auto d = dialog(frmGaurSoak::WaitFor);
    EXPECT_EQ(child<QComboBox>(*d, "waitModeCombo")->currentIndex(), -1);
    EXPECT_EQ(model().profileDataArray(stp::RecycleStep, 2), 3 * 256 + 4);

    enter(*d, "waitSPX1", QStringLiteral("-12.5"));
    EXPECT_EQ(model().profileDataArray(stp::WaitSp, 2), -12.5);
    // The delta SP shows its word once the Delta tab is clicked.
    model().setProfileDataArray(stp::DeltaSp, 2, 4.5);
    // The click signal is emitted by hand because the dialog swaps its setpoint boxes on a tab
    // click. Delta shows its own box, and Digital shows neither.
    emit d->eventsTab->tabBarClicked(frmGaurSoak::DeltaTab);
    EXPECT_FALSE(d->deltaSpX1->isHidden());
    EXPECT_TRUE(d->waitSPX1->isHidden());
    EXPECT_EQ(d->deltaSpX1->value(), 4.5);
    enter(*d, "deltaSpX1", QStringLiteral("3276"));
    EXPECT_EQ(model().profileDataArray(stp::DeltaSp, 2), 3276);
    emit d->eventsTab->tabBarClicked(frmGaurSoak::DigitalTab);
    EXPECT_TRUE(d->deltaSpX1->isHidden());
    EXPECT_TRUE(d->waitSPX1->isHidden());

    // Accepted values lie within 3276 either way and have at most one decimal. 0.1 must pass
    // although it has no exact binary form, while 1.25 and NaN are refused.
    const struct {
        double v;
        bool ok;
    } sp[] = {{3276, true}, {-3276, true}, {0.1, true}, {3276.1, false}, {-3277, false}, {1.25, false}, {std::nan(""), false}};
    for (const auto& c : sp) {
        // 99 is written before each call, so a refusal can be told from a write: the word must
        // still be 99. This calls the setter directly on stage 3, past any limits of the dialog's
        // box.
        model().setProfileDataArray(stp::WaitSp, 3, 99);
        EXPECT_EQ(setStageSetpoint(model(), stp::WaitSp, 3, c.v), c.ok) << c.v;
        EXPECT_EQ(model().profileDataArray(stp::WaitSp, 3), c.ok ? c.v : 99) << c.v;
    }
}

TEST_F(ScheduleOptionsTest, QuillonSmWaitForHasNoDeltaAndNoMode) {
    // The controller type is set before the dialog is built, since it decides which tabs and boxes
    // appear.
    services->ctrlData->controllerType[1] = static_cast<int16_t>(ControllerType::QuillonSM);
    model().setProfileDataArray(stp::RecycleStep, 2, 513);
    auto d = dialog(frmGaurSoak::WaitFor);
    EXPECT_EQ(visibleTabs(*d), (QStringList{"Loop", "Monitor", "Digital"}));
    EXPECT_TRUE(d->waitModeCombo->isHidden());
    EXPECT_FALSE(d->waitSPX1->isHidden());
    EXPECT_TRUE(d->deltaSpX1->isHidden());
    // Switching tabs updates the boxes, so the mode must stay hidden after a click as well as on
    // opening.
    emit d->eventsTab->tabBarClicked(frmGaurSoak::MonitorTab);
    EXPECT_TRUE(d->waitModeCombo->isHidden());
    // The stage holds mode 2, 512 + 1, which this dialog cannot show. Closing must leave it in the
    // word rather than write a mode from the hidden box.
    d->doneBtn->click();
    EXPECT_EQ(model().profileDataArray(stp::RecycleStep, 2), 513);

    auto h = dialog(frmGaurSoak::LoopsAutoStart);
    EXPECT_EQ(visibleTabs(*h), QStringList{"Auto Start"});
}

TEST_F(ScheduleOptionsTest, GuarSoakBandsTakeTheLoopsLimitsAndDecimals) {
    auto d = dialog(frmGaurSoak::GuarSoak);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Gaur Soak Setpoints"));
    EXPECT_EQ(visibleTabs(*d), QStringList{"Guar Soak"});
    EXPECT_TRUE(d->waitSPX1->isHidden());
    auto* g = child<QTableWidget>(*d, "gsGrid");
    ASSERT_EQ(g->rowCount(), 2);
    EXPECT_EQ(g->verticalHeaderItem(1)->text(), QStringLiteral("Humidity PV"));
    // Loop 1 is shown with two decimals and loop 2 with one, as the 100.0 further down shows. Each
    // band takes its format from its own loop.
    EXPECT_EQ(cell(*d, "gsGrid", 0), QStringLiteral("0.00"));
    // Rows run in order and each expects the word left after it, so a rejected text repeats the
    // last good value. The upper limits are inclusive: 100 and 200 are taken, 100.1 and 200.001
    // are not. Empty and non-numeric texts also leave the word alone.
    const struct {
        int row;
        const char* text;
        double want;  // the header word afterwards
    } cases[] = {
        {1, "55.5", 55.5}, {1, "55.55", 55.5}, {1, "100.1", 55.5}, {1, "abc", 55.5}, {1, "", 55.5}, {1, "100", 100},
        {0, "-12.34", -12.34}, {0, "200.001", -12.34}, {0, "-100.01", -12.34}, {0, "200", 200},
    };
    for (const auto& c : cases) {
        type(*d, "gsGrid", c.row, QString::fromLatin1(c.text));
        EXPECT_EQ(model().profileDataArray(hdr::FirstBand + c.row, 0), c.want) << c.row << " " << c.text;
    }
    EXPECT_EQ(cell(*d, "gsGrid", 1), QStringLiteral("100.0"));
    // Closing a bands dialog leaves the start date and time alone.
    model().setProfileDataArray(hdr::MonthYear, 0, 70000);
    d->doneBtn->click();
    EXPECT_EQ(model().profileDataArray(hdr::MonthYear, 0), 70000);
}

TEST_F(ScheduleOptionsTest, AGapInTheLoopsKeepsEachLoopOnItsOwnNumber) {
    // The blank name takes loop 2 out of the lists, leaving loops 1 and 3 in rows 0 and 1. Row
    // number and loop number then differ, and the words must follow the loop number.
    thumbfix::tag(1, 3, {QString()});
    thumbfix::tag(1, 6, {QStringLiteral("Loop3 PV"), 0.1, 10, 0, 50});
    auto d = dialog(frmGaurSoak::GuarSoak);
    ASSERT_EQ(child<QTableWidget>(*d, "gsGrid")->rowCount(), 2);
    type(*d, "gsGrid", 1, QStringLiteral("7.5"));
    EXPECT_EQ(model().profileDataArray(hdr::FirstBand + 2, 0), 7.5);  // loop 3: header word 13
    EXPECT_EQ(model().profileDataArray(hdr::FirstBand + 1, 0), 0);
    auto w = dialog(frmGaurSoak::WaitFor);
    // Item 1 is loop 3 here, so the tick sets bit 2, value 4. Using the row as the bit number
    // would give 2.
    tick(*w, "loopList", 1, true);
    EXPECT_EQ(model().profileDataArray(stp::WaitLoops, 2), 4);  // bit 2
    auto p = dialog(frmGaurSoak::LoopsAutoStart);
    tick(*p, "loopsProfileList", 1, true);
    EXPECT_EQ(model().profileDataArray(hdr::LoopsNotProfiled, 0), 4);
}

TEST_F(ScheduleOptionsTest, AutoStartIsPackedWhenTheDialogCloses) {
    auto d = dialog(frmGaurSoak::LoopsAutoStart);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Loops Profiling/Auto Start"));
    EXPECT_EQ(visibleTabs(*d), (QStringList{"Profiling", "Auto Start"}));
    EXPECT_EQ(d->eventsTab->currentIndex(), frmGaurSoak::ProfilingTab);
    EXPECT_EQ(child<QComboBox>(*d, "asCombo")->currentText(), QStringLiteral("AutoStart Off"));
    QStringList shown, captions;
    for (int r = 0; r < 6; ++r) {
        shown << cell(*d, "asGrid", r);
        captions << d->asGrid->verticalHeaderItem(r)->text();
    }
    // These are the cleared header's words unpacked: month 1 and day 1, with the rest zero.
    EXPECT_EQ(shown, (QStringList{"1", "1", "0", "0", "0", "0"}));
    EXPECT_EQ(captions.first(), QStringLiteral("Month For AutoStart (1-12)"));
    EXPECT_EQ(captions.last(), QStringLiteral("Minute For AutoStart (0-59)"));

    // The mode and the profiling ticks go into the header at once, unlike the date and time
    // fields, which wait for the dialog to close.
    choose(*d, "asCombo", 2);
    EXPECT_EQ(model().profileDataArray(hdr::AutoStartMode, 0), 2);
    tick(*d, "loopsProfileList", 1, true);
    EXPECT_EQ(model().profileDataArray(hdr::LoopsNotProfiled, 0), 2);
    // Rows: month, day, year, day of week, hour, minute; refused values keep the last good one.
    const struct {
        int row;
        const char* text;
        const char* shown;
    } typed[] = {{0, "0", "1"}, {0, "13", "1"}, {0, "6", "6"}, {1, "32", "1"}, {1, "15", "15"}, {2, "100", "0"},
                 {2, "24", "24"}, {3, "7", "0"}, {3, "3", "3"}, {4, "24", "0"}, {4, "7", "7"}, {5, "60", "0"},
                 {5, "-1", "0"}, {5, "x", "0"}, {5, "30", "30"}};
    for (const auto& t : typed) {
        type(*d, "asGrid", t.row, QString::fromLatin1(t.text));
        EXPECT_EQ(cell(*d, "asGrid", t.row), QString::fromLatin1(t.shown)) << t.row << " " << t.text;
    }
    EXPECT_EQ(model().profileDataArray(hdr::MonthYear, 0), 1);  // nothing before closing
    d->doneBtn->click();
    // Month 6 and year 24 pack to 24 * 256 + 6 = 6150. Day 15 with day of week 3 gives 15 * 256 +
    // 3 = 3843, and 7:30 gives 7 * 256 + 30 = 1822.
    EXPECT_EQ(model().profileDataArray(hdr::MonthYear, 0), 6150);
    EXPECT_EQ(model().profileDataArray(hdr::DayOfWeekDay, 0), 3843);
    EXPECT_EQ(model().profileDataArray(hdr::MinuteHour, 0), 1822);
}

TEST_F(ScheduleOptionsTest, AutoStartPackingTable) {
    // The first three rows are accepted and cover both ends of the ranges. Each later row has one
    // field out of range, so a failure points to that field's check.
    const struct {
        AutoStartValues v;  // month, day, year, day of week, hour, minute
        bool ok;
        double w1 = 0, w2 = 0, w3 = 0;
    } cases[] = {
        {{6, 15, 24, 3, 7, 30}, true, 6150, 3843, 1822},
        {{12, 31, 99, 6, 23, 59}, true, 25356, 7942, 5947},
        {{1, 1, 0, 0, 0, 0}, true, 1, 256, 0},
        {{0, 1, 0, 0, 0, 0}, false},
        {{13, 1, 0, 0, 0, 0}, false},
        {{1, 0, 0, 0, 0, 0}, false},
        {{1, 32, 0, 0, 0, 0}, false},
        {{1, 1, 100, 0, 0, 0}, false},
        {{1, 1, -1, 0, 0, 0}, false},
        {{1, 1, 0, 7, 0, 0}, false},
        {{1, 1, 0, 0, 24, 0}, false},
        {{1, 1, 0, 0, 0, 60}, false},
    };
    for (const auto& c : cases) {
        model().clearProfArray();
        // The 77 shows whether a refused set of values wrote the time word. It has to survive a
        // refusal and be replaced on success.
        model().setProfileDataArray(hdr::MinuteHour, 0, 77);
        EXPECT_EQ(setAutoStart(model(), c.v), c.ok) << c.v[0] << "/" << c.v[1] << "/" << c.v[2];
        if (c.ok) {
            EXPECT_EQ(model().profileDataArray(hdr::MonthYear, 0), c.w1);
            EXPECT_EQ(model().profileDataArray(hdr::DayOfWeekDay, 0), c.w2);
            EXPECT_EQ(model().profileDataArray(hdr::MinuteHour, 0), c.w3);
            // Unpacking has to return the same six values, which ties autoStart() to the byte
            // order used by setAutoStart().
            EXPECT_EQ(autoStart(model()), c.v);
        } else {
            EXPECT_EQ(model().profileDataArray(hdr::MinuteHour, 0), 77);
        }
    }
}

// Each refused edit must also put the widget back to the stored value, so the screen never shows
// something the schedule does not hold.
TEST_F(ScheduleOptionsTest, WithoutTheEditRightNothingChanges) {
    denyRight19();
    model().setProfileDataArray(stp::RecycleStep, 2, 513);
    model().setProfileDataArray(hdr::FirstBand, 0, 5);
    auto d = dialog(frmGaurSoak::WaitFor);
    tick(*d, "loopList", 0, true);
    EXPECT_EQ(child<QTreeWidget>(*d, "loopList")->topLevelItem(0)->checkState(0), Qt::Unchecked);
    choose(*d, "waitModeCombo", 0);
    // The stored 513 has mode 2, so the selection returns to 2 after the refused choice of 0.
    EXPECT_EQ(child<QComboBox>(*d, "waitModeCombo")->currentIndex(), 2);
    enter(*d, "waitSPX1", QStringLiteral("8"));
    EXPECT_EQ(d->waitSPX1->value(), 0);
    // Three edits have been refused by now but only two of them raise a message. The total is
    // checked again at the end, so a new message from the bands or auto start dialog would fail
    // the test.
    EXPECT_EQ(boxTexts().count(QStringLiteral("Access denied to operator level security!")), 2);
    auto g = dialog(frmGaurSoak::GuarSoak);
    type(*g, "gsGrid", 0, QStringLiteral("9"));
    EXPECT_EQ(cell(*g, "gsGrid", 0), QStringLiteral("5.00"));
    auto a = dialog(frmGaurSoak::LoopsAutoStart);
    choose(*a, "asCombo", 1);
    EXPECT_EQ(child<QComboBox>(*a, "asCombo")->currentIndex(), 0);
    type(*a, "asGrid", 0, QStringLiteral("6"));
    EXPECT_EQ(cell(*a, "asGrid", 0), QStringLiteral("1"));
    // Closing is what packs the start date and time, so this path has to check the right too. The
    // header words are compared with a cleared header below.
    a->doneBtn->click();
    const StageWords cleared = clearedHeader();
    for (int w : {stp::WaitLoops, stp::WaitSp}) EXPECT_EQ(model().profileDataArray(w, 2), 0) << w;
    EXPECT_EQ(model().profileDataArray(stp::RecycleStep, 2), 513);
    EXPECT_EQ(model().profileDataArray(hdr::FirstBand, 0), 5);
    for (int w = hdr::AutoStartMode; w <= hdr::MinuteHour; ++w) EXPECT_EQ(model().profileDataArray(w, 0), cleared[w]) << w;
    EXPECT_EQ(boxTexts().size(), 2);  // the silent refusals said nothing
}

TEST_F(ScheduleOptionsTest, OptionsSetInTheDialogTravelInTheSavedFile) {
    {
        auto d = dialog(frmGaurSoak::WaitFor);
        tick(*d, "loopList", 1, true);
        tick(*d, "monList", 0, true);
        choose(*d, "waitModeCombo", 1);
        enter(*d, "waitSPX1", QStringLiteral("22.5"));
        auto g = dialog(frmGaurSoak::GuarSoak);
        type(*g, "gsGrid", 1, QStringLiteral("2.5"));
        auto a = dialog(frmGaurSoak::LoopsAutoStart);
        choose(*a, "asCombo", 1);
        type(*a, "asGrid", 0, QStringLiteral("6"));
        type(*a, "asGrid", 4, QStringLiteral("7"));
        // The typed month and hour reach the header only through this click. The block then ends
        // and destroys the three dialogs before the schedule is saved.
        a->doneBtn->click();
    }
    QString current;
    const QString path = dir->filePath(QStringLiteral("Opts.txt"));
    // An empty text means the save succeeded; otherwise the returned text appears in the failure.
    ASSERT_EQ(saveSchedule(model(), current, path), QString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    const QList<QByteArray> header = lines[0].trimmed().split(','), stage2 = lines[2].trimmed().split(',');
    // Start mode 1, month 6 of year 0, day 1 as 256, and hour 7 as 7 * 256 = 1792.
    EXPECT_EQ(header.mid(0, 4), (QList<QByteArray>{"1", "6", "256", "1792"}));
    EXPECT_EQ(header[10], "0");
    EXPECT_EQ(header[12], "2.5");
    EXPECT_EQ(stage2[stp::WaitLoops], "2");
    EXPECT_EQ(stage2[stp::WaitPoints], "1");
    EXPECT_EQ(stage2[stp::WaitSp], "22.5");
    // Mode 1 over the cleared recycle stage 1: 256 + 1.
    EXPECT_EQ(stage2[stp::RecycleStep], "257");
    const ScheduleTable saved = model().table();
    // Clearing first makes sure that the equal table comes from the file and not from values still
    // in memory.
    model().clearProfArray();
    ASSERT_TRUE(loadSchedule(model(), current, path));
    EXPECT_EQ(model().table(), saved);
}

TEST_F(ScheduleOptionsTest, TheTabsButtonsOpenTheDialogModalForTheCurrentStage) {
    startBus(QStringLiteral("2:0"));
    ASSERT_TRUE(open());
    view->mainViewTab->setCurrentIndex(1);
    model().setStageCount(3);
    view->redrawScheduleGrid();
    // The dialog's stage comes from the view's current row, so the row is moved to 3 before the
    // button is clicked.
    view->f_curRow = 3;
    view->setCurrentCell();
    EXPECT_EQ(view->WaitBtn->text(), QStringLiteral("WAIT FOR EVENTS"));
    EXPECT_EQ(view->gaurSoakBtn->text(), QStringLiteral("GUAR SOAK SP'S"));
    EXPECT_EQ(view->loopsActiveBtn->text(), QStringLiteral("LOOPS ACTIVE/AUTO START"));
    int seenStage = 0;
    QString seenTitle;
    bool modal = false;
    // The open dialog, found among the windows so that a failing check never leaves it running.
    auto shown = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<frmGaurSoak*>(w); d && d->isVisible()) return d;
        return static_cast<frmGaurSoak*>(nullptr);
    };
    // The timer is set before the click because the click does not return until the modal dialog
    // closes. It fires inside the dialog's own event loop, where the lambda checks the dialog and
    // then presses its button to end that loop.
    QTimer::singleShot(0, [&] {
        frmGaurSoak* d = shown();
        if (!d) return;
        seenStage = d->stage();
        seenTitle = d->windowTitle();
        modal = d->isModal() && QApplication::activeModalWidget() == d;
        tick(*d, "loopList", 0, true);
        d->findChild<QPushButton*>(QStringLiteral("doneBtn"))->click();
    });
    view->WaitBtn->click();
    EXPECT_EQ(seenStage, 3);
    EXPECT_EQ(seenTitle, QStringLiteral("Wait For Events"));
    EXPECT_TRUE(modal);
    EXPECT_EQ(model().profileDataArray(stp::WaitLoops, 3), 1);
    // The second dialog needs its own timer, again queued before the click that opens it. This one
    // is closed through the window instead of the button.
    QTimer::singleShot(0, [&] {
        if (frmGaurSoak* d = shown()) {
            seenTitle = d->windowTitle();
            d->close();
        }
    });
    view->loopsActiveBtn->click();
    EXPECT_EQ(seenTitle, QStringLiteral("Loops Profiling/Auto Start"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
