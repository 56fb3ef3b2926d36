// The value grid: its rows, refresh, setpoint cells with their interlock and write, printing
// and its size; setpoint edits end to end against the controller simulator.
#include "ThumbFixture.h"
#include "comms/PollingFixture.h"
#include "comms/replyDecoder.h"

#include "core/Clock.h"
#include "core/fileIoCls.h"
#include "platform/peripherals/Printing.h"
#include "platform/files/TextFile.h"
#include "platform/widgets/Twips.h"
#include "security/securityCls.h"
#include "thumbnails/DigitalValues.h"
#include "thumbnails/DigitalValuesModel.h"
#include "thumbnails/SetpointWriteRule.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QTableView>
#include <QTest>
#include <QToolBar>

using thumbfix::Tag;

namespace {
// A register write as logged by the simulator, with the zero-based address and the unsigned word.
// The unnamed namespace keeps it apart from types of the same name in other test sources.
struct Wire {
    int node, addr, value;
    bool operator==(const Wire&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Wire& w) { return o << w.node << "@" << w.addr << "=" << w.value; }

// Security and the audit trail on; the operator holds only the rights given.
void allow(securityCls& s, std::initializer_list<int> rights) {
    s.Enable21Cfr = true;
    s.AuditOn = true;
    s.CurUserLevel = 1;
    s.CurUserFullName = QStringLiteral("Ann Operator");
    // Rights are numbered from 1. All are withdrawn first, so a second call in the same test
    // replaces the earlier grants instead of adding to them.
    for (int r = 1; r <= securityCls::RightCount; ++r) s.setOperArray(r, false);
    for (int r : rights) s.setOperArray(r, true);
}

// Gives the first row with this name, or -1 when it isn't listed. Tests that use it need tag names
// that are unique in the grid.
int rowOf(const DigitalValuesModel& m, const QString& name) {
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.row(r).name == name) return r;
    return -1;
}

// Double-clicks the value cell of a row; the editor that opened, if any.
QLineEdit* doubleClick(DigitalValues& w, int row) {
    QTableView* v = w.digiGrid;
    const QModelIndex cell = w.model->index(row, 1);
    // A cell outside the visible part has no point in the viewport that a click could hit, so it
    // is scrolled into view before its position is taken.
    v->scrollTo(cell);
    const QPoint at = v->visualRect(cell).center();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at);
    // Null when the view has no editor on this cell, which is how callers recognise a refused
    // edit.
    return qobject_cast<QLineEdit*>(v->indexWidget(cell));
}

// Enter in the open cell; the editor hands its value over once the key press is done.
void enter(QLineEdit* e) {
    QTest::keyClick(e, Qt::Key_Return);
    // Qt's item delegate commits and closes through a queued call after Return. Running the posted
    // events here lets callers check the model right after enter().
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
}
}  // namespace

// ---- the grid without a controller ----

class ValueGridTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        // All devices start switched off, so a grid lists nothing but what the test itself
        // switches on.
        for (int d = 0; d < kDevices; ++d) thumbfix::device(d, 0, QStringLiteral("D%1").arg(d), false);
        services->comms->simActive = true;  // these tests send nothing
        QDir().mkpath(projectPath(QStringLiteral("Audit")));
    }
    void TearDown() override {
        // The grid is a child of this area and is deleted with it, ahead of the base class's own
        // clean-up.
        area.reset();
        StationTest::TearDown();
    }
    // Devices and tags must be set up before this call, as the tests check the rows and texts of
    // the window as it opened. The area takes ownership of the grid, so the returned pointer holds
    // until the area is reset.
    DigitalValues* open() {
        area = std::make_unique<QMdiArea>();
        area->resize(1000, 800);
        auto* w = new DigitalValues;
        area->addSubWindow(w);
        area->show();
        w->show();
        QApplication::setActiveWindow(area.get());
        // The clicks and keys of the tests need an active window. This is an EXPECT because a
        // fatal assertion can't be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(area.get()));
        return w;
    }
    QStringList names(const DigitalValuesModel& m) const {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r) out << m.row(r).name;
        return out;
    }
    std::unique_ptr<QMdiArea> area;
};

TEST_F(ValueGridTest, ListsNamedTagsOfSwitchedOnDevicesInTableOrder) {
    thumbfix::device(3, 0, QStringLiteral("Oven"));
    thumbfix::tag(3, 0, {"Zone 1"});
    // The figures after the name are the factor, a second scale figure, the low and high limits,
    // and the live value. A factor of 0.01 gives two decimals, as checked for Zone 3 SP below.
    thumbfix::tag(3, 1, {"Zone 1 SP", 0.1, 10, -50, 250, QStringLiteral("20.0")});
    thumbfix::tag(3, 2, {""});  // no name: not listed
    thumbfix::tag(3, 7, {"Zone 3 SP", 0.01, 100, 0, 60, 3.5});
    thumbfix::tag(3, 45, {"Door"});
    thumbfix::tag(3, 46, {"Tag off"});
    // The tag itself is switched off here, in its own table row. Rows run at 60 per device, so
    // this is row 226, and a name alone does not get it listed.
    services->comms->tag(tagcol::DeviceOn, 3 * 60 + 46) = 0;
    // Devices 1 and 2 are set up after device 3 on purpose: the expected list starts with DQ 7, so
    // the order comes from the table and not from the calls.
    thumbfix::device(1, 13, QStringLiteral("DQ-41"));
    thumbfix::tag(1, 7, {"DQ 7"});
    thumbfix::device(2, 0, QStringLiteral("Off"), false);
    thumbfix::tag(2, 0, {"Hidden"});
    thumbfix::device(9, 10, QStringLiteral("J72"));
    thumbfix::tag(9, 1, {"J72 SP"});
    thumbfix::device(10, 11, QStringLiteral("J35"));
    thumbfix::tag(10, 1, {"J35 SP"});
    thumbfix::device(11, 18, QStringLiteral("SV"));
    thumbfix::tag(11, 4, {"SV 2 SP"});
    thumbfix::tag(11, 5, {"SV 2 Out"});

    DigitalValuesModel m;
    m.build();
    EXPECT_EQ(names(m), (QStringList{"DQ 7", "Zone 1", "Zone 1 SP", "Zone 3 SP", "Door", "J72 SP", "J35 SP", "SV 2 SP", "SV 2 Out"}));
    QStringList editable;
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.row(r).editable) editable << m.row(r).name;
    // DQ 7 and J35 SP lie on setpoint rows, but their types 13 and 11 are outside the editable
    // families. SV 2 Out has an editable type but is not on a setpoint row.
    EXPECT_EQ(editable, (QStringList{"Zone 1 SP", "Zone 3 SP", "J72 SP", "SV 2 SP"}));
    const auto& sp3 = m.row(rowOf(m, "Zone 3 SP"));
    EXPECT_EQ(sp3.tagRow, 3 * 60 + 7);
    EXPECT_EQ(sp3.decimals, 2);
    EXPECT_EQ(sp3.low, 0);
    EXPECT_EQ(sp3.high, 60);
    EXPECT_EQ(m.data(m.index(rowOf(m, "Zone 1 SP"), 1), Qt::DisplayRole).toString(), QStringLiteral("20.0"));
    // The live value is a number here and is shown as 3.5 despite the tag's two decimals; the
    // model does not pad it to 3.50.
    EXPECT_EQ(m.data(m.index(rowOf(m, "Zone 3 SP"), 1), Qt::DisplayRole).toString(), QStringLiteral("3.5"));
    // Setpoint rows leave 1 when divided by 3, up to offset 43. Offset 46 leaves 1 as well but
    // lies past the loops, so it must be refused for all types. Types 11 to 17 have no editable
    // row among those tried.
    for (int type = 0; type <= 19; ++type) {
        const bool family = type <= 10 || type >= 18;
        for (int offset : {1, 4, 43}) EXPECT_EQ(DigitalValuesModel::editableSetpoint(int16_t(type), offset), family) << type;
        for (int offset : {0, 2, 3, 44, 45, 46, 59}) EXPECT_FALSE(DigitalValuesModel::editableSetpoint(int16_t(type), offset));
    }
}

TEST_F(ValueGridTest, WithNoDeviceOnOnlyTheHeaderAndNothingToPrint) {
    DigitalValues* w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("System Digital Values"));
    EXPECT_EQ(w->model->rowCount(), 0);
    EXPECT_EQ(w->model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Tagname"));
    EXPECT_EQ(w->model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Value"));
    EXPECT_TRUE(w->digiGrid->horizontalHeader()->isVisible());
    EXPECT_TRUE(w->Timer1.isActive());
    EXPECT_EQ(w->Timer1.interval(), 1000);
    // A tick must also cope with a grid that has no rows.
    w->Timer1_Timer();
    QStringList jobs;
    // The observer records any job that starts, so the empty list at the end shows that the
    // message came instead of a printout and not in addition to it.
    printing::setJobObserver([&](const QString& job, const QString&) { jobs << job; });
    printing::setPdfTarget(projectPath(QStringLiteral("grid.pdf")));
    w->Toolbar1->actions().first()->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("There are no digital values to print!"));
    EXPECT_EQ(boxes[0].style, msg::Information);
    EXPECT_TRUE(jobs.isEmpty());
}

TEST_F(ValueGridTest, RefreshCopiesLiveValuesExceptWhileACellIsOpen) {
    thumbfix::device(0, 2, QStringLiteral("Furnace"));
    thumbfix::tag(0, 0, {"PV", 1, 1, 0, 100, QStringLiteral("10")});
    thumbfix::tag(0, 1, {"SP", 1, 1, 0, 100, QStringLiteral("20")});
    DigitalValues* w = open();
    commsCls& c = *services->comms;
    c.tag(tagcol::LiveValue, 0) = QStringLiteral("11");
    // Live values may be texts or numbers; this one checks that a number turns into its plain
    // text.
    c.tag(tagcol::LiveValue, 1) = 21.5;
    EXPECT_EQ(w->model->row(0).shown, QStringLiteral("10"));  // only the tick copies
    w->Timer1_Timer();
    EXPECT_EQ(w->model->row(0).shown, QStringLiteral("11"));
    EXPECT_EQ(w->model->row(1).shown, QStringLiteral("21.5"));

    QLineEdit* e = doubleClick(*w, 1);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(w->cellOpen());
    // The change is made in another row than the open one. It must stay out as well, because an
    // open cell holds up the refresh of the whole grid and not just of itself.
    c.tag(tagcol::LiveValue, 0) = QStringLiteral("12");
    w->Timer1_Timer();
    EXPECT_EQ(w->model->row(0).shown, QStringLiteral("11"));
    QTest::keyClick(e, Qt::Key_Escape);
    EXPECT_FALSE(w->cellOpen());
    w->Timer1_Timer();
    EXPECT_EQ(w->model->row(0).shown, QStringLiteral("12"));
    // The timer does the same by itself.
    c.tag(tagcol::LiveValue, 0) = QStringLiteral("13");
    // The interval is one second, so three seconds leave room for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->model->row(0).shown == QStringLiteral("13"); }, 3000));
}

TEST_F(ValueGridTest, ProfileInterlockRefusesOverTheGridAndLeavesTheCellShut) {
    thumbfix::device(0, 0, QStringLiteral("Astrel"));
    thumbfix::tag(0, 4, {"Loop 2 SP", 1, 1, 0, 100, 5});
    thumbfix::device(1, 8, QStringLiteral("T"));
    thumbfix::tag(1, 1, {"T SP", 1, 1, 0, 100, 5});
    thumbfix::device(2, 18, QStringLiteral("SV"));
    thumbfix::tag(2, 1, {"SV SP", 1, 1, 0, 100, 5});
    thumbfix::device(3, 10, QStringLiteral("J72"));
    thumbfix::tag(3, 1, {"J SP", 1, 1, 0, 100, 5});
    thumbfix::device(4, 13, QStringLiteral("DQ"));
    thumbfix::tag(4, 1, {"DQ SP", 1, 1, 0, 100, 5});
    thumbfix::device(5, 0, QStringLiteral("Astrel 2"));
    thumbfix::tag(5, 46, {"Monitor", 1, 1, 0, 100, 5});
    DigitalValues* w = open();
    const QString unlessHeld = QStringLiteral("Loop SP can not be changed when profile\r\nis running unless profile is in hold!");
    const QString running = QStringLiteral("Loop SP can not be changed when profile\r\nis running!");
    // Index 55 is the bit mask of loops in the profile and index 38 its state. With 2 and 1, loop
    // 2 is running and refused; with 1 and 1 just loop 1 takes part, so loop 2 opens. For the
    // T-Series the state at index 4 refuses at 0 as well as at 1 and opens at 4.
    const struct {
        QString tag;
        std::initializer_list<std::pair<int, int>> raw;
        int device;
        QString message;  // empty: the cell opens
        // Needed beside the message, because DQ SP and Monitor stay shut without one: they are not
        // editable at all, so the interlock has nothing to report.
        bool opens;
    } cases[] = {
        {"Loop 2 SP", {{55, 2}, {38, 1}}, 0, unlessHeld, false},
        {"Loop 2 SP", {{55, 2}, {38, 0}}, 0, {}, true},
        {"Loop 2 SP", {{55, 1}, {38, 1}}, 0, {}, true},  // only loop 1 takes part
        {"T SP", {{4, 1}}, 1, running, false},
        {"T SP", {{4, 0}}, 1, running, false},
        {"T SP", {{4, 4}}, 1, {}, true},
        {"SV SP", {{38, 2}}, 2, running, false},
        {"SV SP", {{38, 4}}, 2, {}, true},
        {"J SP", {}, 3, {}, true},
        {"DQ SP", {}, 4, {}, false},
        {"Monitor", {}, 5, {}, false},
    };
    for (const auto& c : cases) {
        boxes.clear();
        thumbfix::raw(c.device, c.raw);
        QLineEdit* e = doubleClick(*w, rowOf(*w->model, c.tag));
        EXPECT_EQ(e != nullptr, c.opens) << c.tag.toStdString();
        // The view's editor and the grid's own idea of an open cell have to agree, since the
        // refresh depends on the latter.
        EXPECT_EQ(w->cellOpen(), c.opens);
        EXPECT_EQ(boxes.isEmpty() ? QString() : boxes[0].text, c.message) << c.tag.toStdString();
        if (!boxes.isEmpty()) {
            EXPECT_EQ(boxes[0].style, msg::Information);
        }
        // Escape shuts the cell without handing over a value, so the next case starts from a
        // closed grid.
        if (e) QTest::keyClick(e, Qt::Key_Escape);
        // Puts the registers back to 0. Otherwise a loop mask or state from this case would carry
        // over to the next one on the same device.
        for (const auto& [k, v] : c.raw) services->comms->rawRegisterImage[c.device][k] = 0;
    }
}

TEST_F(ValueGridTest, OnlyTheOpenedCellTakesAValueAndOnlyWithinItsLimits) {
    thumbfix::device(0, 2, QStringLiteral("Furnace"));
    thumbfix::tag(0, 0, {"PV", 1, 1, 0, 100, 10});
    // Factor 0.1 gives the editor one decimal, and the limits are -50 and 250. The entries below
    // are chosen around these figures.
    thumbfix::tag(0, 1, {"SP", 0.1, 1, -50, 250, 20});
    thumbfix::device(1, 2, QStringLiteral("Furnace 2"));
    thumbfix::tag(1, 1, {"SP 2", 1, 1, 0, 100, 30});
    DigitalValues* w = open();
    QList<std::pair<int, QString>> handed;
    QObject::connect(w->model, &DigitalValuesModel::valueEdited, [&](int row, const QString& t) { handed << std::pair{row, t}; });
    // Nothing is editable before a double click, nor any cell but the opened one after it.
    EXPECT_FALSE(w->model->flags(w->model->index(1, 1)) & Qt::ItemIsEditable);
    QLineEdit* e = doubleClick(*w, 1);
    ASSERT_NE(e, nullptr);
    for (int r : {0, 2})
        for (int c : {0, 1}) EXPECT_FALSE(w->model->flags(w->model->index(r, c)) & Qt::ItemIsEditable);
    // 99 lies within the limits of SP 2, so the refusal can only be due to the cell not being the
    // opened one, even when the model is called directly.
    EXPECT_FALSE(w->model->setData(w->model->index(2, 1), QStringLiteral("99"), Qt::EditRole));
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("300"));  // above the high limit: refused by the editor
    enter(e);
    // Return on a value out of range neither hands it over nor closes the cell, so the operator
    // can correct the entry.
    EXPECT_TRUE(handed.isEmpty());
    EXPECT_NE(w->digiGrid->indexWidget(w->model->index(1, 1)), nullptr);  // still open
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("12.34"));  // one decimal only: the second is refused
    EXPECT_EQ(e->text(), QStringLiteral("12.3"));
    enter(e);
    // The signal carries the row and the text as typed, once for the accepted entry.
    EXPECT_EQ(handed, (QList<std::pair<int, QString>>{{1, QStringLiteral("12.3")}}));
    EXPECT_FALSE(w->cellOpen());
    // A wheel turn over the open editor changes nothing.
    e = doubleClick(*w, 1);
    ASSERT_NE(e, nullptr);
    const QString before = e->text();
    // 120 is one notch of an ordinary mouse wheel.
    QWheelEvent wheel(QPointF(5, 5), e->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(e, &wheel);
    EXPECT_EQ(e->text(), before);
    enter(e);  // unchanged: nothing handed over
    EXPECT_FALSE(w->cellOpen());
    // Still the one entry from before: leaving a cell unchanged closes it without a signal.
    EXPECT_EQ(handed.size(), 1);
}

TEST_F(ValueGridTest, ResizeKeepsTheSmallestSizeAndPrintMakesOneJobPerCopy) {
    thumbfix::device(0, 0, QStringLiteral("Oven"));
    thumbfix::tag(0, 0, {"Zone 1", 1, 1, 0, 100, QStringLiteral("20.5")});
    DigitalValues* w = open();
    // The width of 5000 twips would do, but the height of 3000 is below the smallest 3465. The
    // expected size has both sides at the minimum, so one side that is too small resets the width
    // too.
    w->resize(twips::toPx(5000), twips::toPx(3000));
    // The smallest size, or what the grid's two columns need when that is more.
    EXPECT_EQ(w->size(), QSize(twips::toPx(4200), twips::toPx(3465)).expandedTo(w->minimumSizeHint()));
    w->resize(twips::toPx(6000), twips::toPx(5000));
    EXPECT_EQ(w->size(), QSize(twips::toPx(6000), twips::toPx(5000)));

    QDateTime now(QDate(2026, 12, 9), QTime(10, 15, 30));
    // The clock stands still at this time until the print observer moves it, which makes the
    // headers predictable to the second.
    clockx::setSource([&] { return now; });
    QStringList jobs, headers;
    printing::setJobObserver([&](const QString& job, const QString& header) {
        jobs << job;
        headers << header;
        // Moving on two seconds per job shows that each copy reads the clock for its own header:
        // 10:15:30 for the first and 10:15:32 for the second.
        now = now.addSecs(2);
    });
    printing::setPdfTarget(projectPath(QStringLiteral("grid.pdf")));
    printing::setPdfCopies(2);
    // An empty list takes away all rights, including 45, which printing needs. The refused click
    // must start no job, so the clock has not moved when start is taken below.
    allow(*services->security, {});
    w->Toolbar1->actions().first()->trigger();  // right 45 refused
    EXPECT_TRUE(jobs.isEmpty());
    allow(*services->security, {45});
    const QDateTime start = now;
    w->Toolbar1->actions().first()->trigger();
    EXPECT_EQ(jobs, QStringList(2, QStringLiteral("System Digital Values Printout")));
    QStringList expected;
    for (int i = 0; i < 2; ++i) {
        const QDateTime t = start.addSecs(2 * i);
        expected << "Current System Digital Values on " + clockx::dateText(t.date()) + " at " + clockx::timeText(t.time());
    }
    EXPECT_EQ(headers, expected);
    EXPECT_TRUE(QFile::exists(projectPath(QStringLiteral("grid.pdf"))));
    // The audit trail is on, yet neither the refused nor the completed printout leaves a line in
    // it.
    EXPECT_TRUE(textfile::readLines(services->security->auditPath()).value_or(QStringList()).isEmpty());
}

// ---- setpoint edits against the controller simulator ----

class ValueGridWireTest : public PollingTest {
protected:
    void SetUp() override {
        PollingTest::SetUp();
        // Pairs of node and type for devices 0 to 4. Types 0 and 3 have a write rule, 1 and 10
        // open but have none, and 12 never opens.
        start(QStringLiteral("1:0,2:1,3:10,4:12,5:3"));
        engine->setDecoder(&decodePollReply);
        thumbfix::device(0, 0, QStringLiteral("Oven"));
        thumbfix::tag(0, 0, {"Zone 1", 0.1, 10});
        thumbfix::tag(0, 1, {"Zone 1 SP", 0.1, 10, -500, 500});
        thumbfix::tag(0, 4, {"Zone 2 SP", 1, 1, -500, 500});
        thumbfix::device(1, 1, QStringLiteral("Unused"));
        thumbfix::tag(1, 0, {"PV", 0.1, 1});
        thumbfix::tag(1, 1, {"Unused SP", 0.1, 1, -500, 500});
        thumbfix::device(2, 10, QStringLiteral("J72"));
        thumbfix::tag(2, 0, {"PV", 0.1, 1});
        thumbfix::tag(2, 1, {"J72 SP", 0.1, 1, -500, 500});
        thumbfix::device(3, 12, QStringLiteral("DQ"));
        thumbfix::tag(3, 1, {"DQ SP", 0.1, 1, -500, 500});
        thumbfix::device(4, 3, QStringLiteral("Bath"));
        thumbfix::tag(4, 0, {"PV", 0.1, 1});
        thumbfix::tag(4, 1, {"Bath SP", 0.1, 1, -500, 500});
        ASSERT_EQ(sim->command(QStringLiteral("set 1 r62 200")), QStringLiteral("ok"));  // Zone 1 SP 20.0
        // Bath SP 0.0 (offset 19999), however far the polling below gets before it stops.
        ASSERT_EQ(sim->command(QStringLiteral("set 5 r130 19999")), QStringLiteral("ok"));
        timer.start();
        // Waiting for this text proves that a poll has been read and decoded. It is also the old
        // value that the audit lines of several tests name, so the grid is created only
        // afterwards.
        ASSERT_TRUE(waitFor([&] { return comms().tag(tagcol::LiveValue, 1).toString() == QStringLiteral("20.0"); }));
        timer.stop();
        ASSERT_TRUE(waitFor([&] { return !read->transactionBusy(); }));
        QDir().mkpath(projectPath(QStringLiteral("Audit")));
        // Right 9 lets the operator change setpoints; the test of a refused right withdraws it
        // again.
        allow(*services->security, {9});
        area = std::make_unique<QMdiArea>();
        area->resize(1000, 800);
        grid = new DigitalValues;
        area->addSubWindow(grid);
        area->show();
        grid->show();
        QApplication::setActiveWindow(area.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(area.get()));
    }
    void TearDown() override {
        // Deletes the grid too, so the plain pointer to it must not be used from here on.
        area.reset();
        PollingTest::TearDown();
    }
    // Opens the tag's value cell, types and leaves it with Enter; false when no cell opened.
    bool edit(const QString& tag, const QString& text) {
        QLineEdit* e = doubleClick(*grid, rowOf(*grid->model, tag));
        if (!e) return false;
        // A null text leaves the cell as it opened, while an empty but non-null one would clear
        // it.
        if (!text.isNull()) {
            e->selectAll();
            QTest::keyClicks(e, text);
        }
        enter(e);  // the write follows the closing of the editor
        // The entry has to be one that the editor accepts. A value beyond the limits would keep
        // the cell open and fail here.
        EXPECT_FALSE(grid->cellOpen());
        // Also true when nothing was sent, because an idle queue is all it waits for. Refused and
        // unchanged edits therefore return true, and the tests look at writes(), audit() and the
        // boxes.
        return waitFor([&] { return !comms().writeQueueActive() && !comms().lastWriteComplete; });
    }
    QList<Wire> writes() const {
        QList<Wire> out;
        for (const QJsonObject& r : sim->requests())
            if (r[QStringLiteral("fc")].toInt() == 6)
                out << Wire{r[QStringLiteral("node")].toInt(), r[QStringLiteral("addr")].toInt(), r[QStringLiteral("value")].toInt()};
        return out;
    }
    QStringList audit() const { return textfile::readLines(services->security->auditPath()).value_or(QStringList()); }
    // From the fourth field to the end of line i, so the device name and the text after it stay
    // together. An index past the last line gives an empty string, not a crash.
    QString auditAction(int i) const { return audit().value(i).section(QLatin1Char(','), 3); }

    std::unique_ptr<QMdiArea> area;
    DigitalValues* grid = nullptr;
};

TEST_F(ValueGridWireTest, AnEditedLoopSetpointArrivesAsTheThumbnailsWouldWriteIt) {
    ASSERT_TRUE(edit(QStringLiteral("Zone 1 SP"), QStringLiteral("100.5")));
    ASSERT_TRUE(edit(QStringLiteral("Bath SP"), QStringLiteral("25.5")));
    // Leaves time for a surplus write to arrive before the list is compared.
    QTest::qWait(100);
    // The same register and raw word as a bank window's commit of the same value.
    const auto astrel = SetpointWriteRule::plan(0, 1, 100.5);
    // Registers count from 1 in the rule and from 0 on the wire, so register 62 is address 61. The
    // Bath value has its offset added: 255 + 19999 = 20254.
    EXPECT_EQ(writes(), (QList<Wire>{{1, astrel.reg - 1, astrel.raw}, {5, 0, 20254}}));
    // Fixed numbers beside the rule's own result, so that an error in the rule can't pass by
    // appearing on both sides of the comparison.
    EXPECT_EQ(astrel.reg, 62);
    EXPECT_EQ(astrel.raw, 1005);
    EXPECT_EQ(audit().size(), 2);
    EXPECT_EQ(auditAction(0), QStringLiteral("Oven,SP change to Zone 1 SP from 20.0 to 100.5"));
    EXPECT_EQ(auditAction(1), QStringLiteral("Bath,SP change to Bath SP from 0.0 to 25.5"));
    // The controller holds it: the next poll shows it in the grid.
    timer.start();
    EXPECT_TRUE(waitFor([&] {
        // The tick is called by hand to copy the newly polled value at once instead of waiting for
        // the grid's own timer.
        grid->Timer1_Timer();
        return grid->model->row(rowOf(*grid->model, "Zone 1 SP")).shown == QStringLiteral("100.5");
    }));
    timer.stop();
}

TEST_F(ValueGridWireTest, ADoubleClickElsewhereEndsTheEditAndWritesTheOpenedCell) {
    QLineEdit* e = doubleClick(*grid, rowOf(*grid->model, "Zone 1 SP"));
    ASSERT_NE(e, nullptr);
    e->selectAll();
    // No Return follows: the double click on the other cell has to end this edit by itself.
    QTest::keyClicks(e, QStringLiteral("30"));
    QLineEdit* second = doubleClick(*grid, rowOf(*grid->model, "Zone 2 SP"));
    ASSERT_NE(second, nullptr);
    // The second cell is left without a value, so the one write and the one audit line must both
    // belong to the first.
    QTest::keyClick(second, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(waitFor([&] { return !grid->cellOpen() && !comms().writeQueueActive() && !comms().lastWriteComplete; }));
    QTest::qWait(100);
    EXPECT_EQ(writes(), (QList<Wire>{{1, 61, 300}}));
    // The new value stands as typed, 30 and not 30.0, while the old one keeps the decimals that
    // its cell showed.
    EXPECT_EQ(auditAction(0), QStringLiteral("Oven,SP change to Zone 1 SP from 20.0 to 30"));
    EXPECT_EQ(audit().size(), 1);
}

// The audit line names the change in the texts the operator saw and typed: the value as its cell
// showed it, with the tag's decimals, and the new value as typed, whatever its decimals.
TEST_F(ValueGridWireTest, TheAuditSaysWhatTheCellShowedAndWhatWasTyped) {
    struct Edit {
        const char* tag;
        const char* typed;
    };
    // Zone 2 SP occurs twice, so its second line must name the value left by the first edit as the
    // old one. Each entry has to differ from the value before it, or nothing would be written and
    // the wait below would fail.
    const Edit edits[] = {{"Zone 1 SP", "31.5"}, {"Zone 2 SP", "7"}, {"Bath SP", "-12.5"}, {"Zone 2 SP", "-3"}};
    QStringList expected;
    for (const Edit& e : edits) {
        // Read before the edit, because afterwards the cell holds the typed text until the next
        // tick.
        const QString shown = grid->model->row(rowOf(*grid->model, e.tag)).shown;
        ASSERT_FALSE(shown.isEmpty());
        ASSERT_TRUE(edit(QString::fromLatin1(e.tag), QString::fromLatin1(e.typed))) << e.tag;
        const QString device = QString::fromLatin1(e.tag).startsWith(QLatin1String("Bath")) ? QStringLiteral("Bath") : QStringLiteral("Oven");
        expected << device + QStringLiteral(",SP change to ") + QLatin1String(e.tag) + QStringLiteral(" from ") + shown + QStringLiteral(" to ") +
                        QLatin1String(e.typed);
        // The next poll shows what the controller now holds.
        timer.start();
        // The tick first puts the live value in place of the typed text. The old text therefore
        // comes back until a poll has read the new setpoint, and the wait can't end early on what
        // was typed.
        EXPECT_TRUE(waitFor([&] {
            grid->Timer1_Timer();
            return grid->model->row(rowOf(*grid->model, e.tag)).shown != shown;
        })) << e.tag;
        timer.stop();
        // The next edit must not start while a poll is still on the line.
        ASSERT_TRUE(waitFor([&] { return !read->transactionBusy(); }));
    }
    QStringList actions;
    for (int i = 0; i < audit().size(); ++i) actions << auditAction(i);
    EXPECT_EQ(actions.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    // The expected lines are built from what the grid showed, so one is also checked against a
    // fixed text.
    EXPECT_EQ(expected.first(), QStringLiteral("Oven,SP change to Zone 1 SP from 20.0 to 31.5"));
}

TEST_F(ValueGridWireTest, AnUnchangedCellWritesNothingAndAuditsNothing) {
    ASSERT_TRUE(edit(QStringLiteral("Zone 1 SP"), QString()));        // opened and left
    // The cell shows 20.0 and 20 is typed: the comparison goes by value and not by text.
    ASSERT_TRUE(edit(QStringLiteral("Zone 1 SP"), QStringLiteral("20")));  // the value it showed
    QTest::qWait(150);
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_TRUE(audit().isEmpty());
}

TEST_F(ValueGridWireTest, TypesWithoutAWriteRuleOpenButRefuseBeforeTheAudit) {
    for (const char* tag : {"Unused SP", "J72 SP"}) {
        boxes.clear();
        // These cells open because types 1 and 10 belong to the editable families; the refusal
        // comes when the value is handed over. It is true here because nothing was queued.
        ASSERT_TRUE(edit(QString::fromLatin1(tag), QStringLiteral("5"))) << tag;
        ASSERT_EQ(boxes.size(), 1) << tag;
        EXPECT_EQ(boxes[0].text, SetpointWriteRule::refusalText(SetpointWriteRule::Refusal::NoRule));
    }
    // For type 12 no editor appears, so edit() returns false before typing anything.
    EXPECT_FALSE(edit(QStringLiteral("DQ SP"), QStringLiteral("5")));  // types 11 to 17 never open
    QTest::qWait(150);
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_TRUE(audit().isEmpty());
}

TEST_F(ValueGridWireTest, ARefusedRightWritesNothingAndTheLiveValueComesBack) {
    allow(*services->security, {});
    ASSERT_TRUE(edit(QStringLiteral("Zone 1 SP"), QStringLiteral("42")));
    EXPECT_EQ(boxes.last().text, QStringLiteral("Access denied to operator level security!"));
    const int row = rowOf(*grid->model, "Zone 1 SP");
    EXPECT_EQ(grid->model->row(row).shown, QStringLiteral("42"));  // as typed until the tick
    grid->Timer1_Timer();
    EXPECT_EQ(grid->model->row(row).shown, QStringLiteral("20.0"));
    QTest::qWait(150);
    // The denied edit was typed and handed over, so the right is checked on the way to the
    // controller and not when the cell opens.
    EXPECT_TRUE(writes().isEmpty());
}

// A change the controller never gets keeps its audit line, and the line after it says so: with
// the node silent and with the line gone.
TEST_F(ValueGridWireTest, AChangeThatNeverReachesTheControllerIsFollowedByAFailureLine) {
    // The silent node comes first because it needs the simulator, which the second way destroys.
    // The values differ so that the second edit counts as a change even if the cell still shows
    // the failed 30.
    const struct {
        const char* way;
        std::function<void()> cut;
        const char* value;
        const char* why;  // the end of the failure line, or nothing to check
    } ways[] = {
        {"the node silent", [&] { ASSERT_EQ(sim->command(QStringLiteral("silent 1 on")), QStringLiteral("ok")); }, "30",
         "Device did not respond in 1 sec."},
        {"the line gone", [&] { sim.reset(); }, "31", nullptr},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        QFile::remove(services->security->auditPath());
        boxes.clear();
        w.cut();
        ASSERT_TRUE(edit(QStringLiteral("Zone 1 SP"), QString::fromLatin1(w.value)));
        ASSERT_EQ(audit().size(), 2) << audit().join('\n').toStdString();
        // Drops the device name, which is put back when the failure line is compared. The old
        // value is not checked, as it depends on what the cell shows after the failure before.
        const QString change = auditAction(0).section(QLatin1Char(','), 1);
        EXPECT_TRUE(change.startsWith(QStringLiteral("SP change to Zone 1 SP from ")) && change.endsWith(QStringLiteral(" to ") + QLatin1String(w.value)))
            << change.toStdString();
        EXPECT_EQ(audit()[1].section(QLatin1Char(','), 2, 2), QStringLiteral("Kestova System"));
        // The failure line repeats the whole change, so the two lines can be matched, and then
        // gives the reason. That reason is checked for the silent node alone.
        EXPECT_TRUE(auditAction(1).startsWith(QStringLiteral("Oven,") + change + QStringLiteral(": the write to the controller failed. ")))
            << auditAction(1).toStdString();
        if (w.why) {
            EXPECT_TRUE(auditAction(1).endsWith(QLatin1String(w.why))) << auditAction(1).toStdString();
        }
        // The user was told as before.
        ASSERT_FALSE(boxes.isEmpty());
        EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("Error"))) << boxes.last().text.toStdString();
    }
}

// ---- the demo project through the main window's menu ----

#include "app/frmMain.h"
#include "support/MainWindowFixture.h"

#include <QAction>
#include <QMdiSubWindow>

class ValueGridDemoTest : public MainWindowTest {};

TEST_F(ValueGridDemoTest, TheMenuOpensTheGridOverTheDemoTags) {
    main->item(QStringLiteral("mnuDigValues"))->trigger();
    DigitalValues* grid = nullptr;
    for (QMdiSubWindow* w : main->mdiArea->subWindowList())
        if (auto* g = qobject_cast<DigitalValues*>(w)) grid = g;
    ASSERT_NE(grid, nullptr);
    // Every listed row is a named, enabled tag of a switched-on device, in table order.
    const commsCls& c = *services->comms;
    // Worked out from the tables independently of the model: a row counts when its device is on,
    // its name is not empty and its own switch is 1. Going through devices and then offsets gives
    // the table order.
    QList<int> expected;
    for (int d = 0; d < kDevices; ++d) {
        if (!services->ctrlData->controllerOn[d]) continue;
        for (int o = 0; o < kTagsPerDevice; ++o) {
            const int r = d * kTagsPerDevice + o;
            if (!c.tag(tagcol::TagName, r).toString().isEmpty() && c.tag(tagcol::DeviceOn, r).toDouble() == 1) expected << r;
        }
    }
    QList<int> listed;
    for (int r = 0; r < grid->model->rowCount(); ++r) listed << grid->model->row(r).tagRow;
    // Without this check two empty lists would compare equal and the test would prove nothing.
    EXPECT_FALSE(listed.isEmpty());
    EXPECT_EQ(listed, expected);
    // The menu entry is disabled while the grid is open, so it can't be chosen a second time.
    EXPECT_FALSE(main->item(QStringLiteral("mnuDigValues"))->isEnabled());
}
