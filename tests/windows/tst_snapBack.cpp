// Made smaller than its smallest size on either side, a window goes back to that size on both
// sides at once: the alarm window, the alarm log viewer, the software alarm editor and the
// windows that already did so.
#include "alarms/AlmLogViewer.h"
#include "alarms/frmUserAlms.h"
#include "security/frmAuditView.h"
#include "thumbnails/DigitalValues.h"
#include "windows/StationWindows.h"

namespace {
struct Case {
    const char* name;
    double widthTw, heightTw;  // the smallest size
    std::function<QMdiSubWindow*(frmMain&, Services&)> open;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

template <class W>
QMdiSubWindow* byMenu(frmMain& m, const char* item) {
    m.item(QString::fromLatin1(item))->trigger();
    for (QMdiSubWindow* w : m.mdiArea->subWindowList())
        if (qobject_cast<W*>(w)) return w;
    return nullptr;
}

const Case kCases[] = {
    {"AlarmLog", 8790, 3165,
     [](frmMain& m, Services& s) -> QMdiSubWindow* {
         m.item(QStringLiteral("mnuAlarmLog"))->trigger();
         return s.alarmLog;
     }},
    {"AlmLogViewer", 8790, 3165,
     [](frmMain& m, Services& s) -> QMdiSubWindow* {
         m.item(QStringLiteral("mnuAlarmLog"))->trigger();
         s.alarmLog->buttons[0]->trigger();
         return s.alarmLog->viewer();
     }},
    {"frmUserAlms", 9645, 6480, [](frmMain& m, Services&) { return byMenu<frmUserAlms>(m, "mnuDeviceAlarms"); }},
    {"DigitalValues", 4200, 3465, [](frmMain& m, Services&) { return byMenu<DigitalValues>(m, "mnuDigValues"); }},
    {"frmAuditView", 6765, 4050, [](frmMain& m, Services&) { return byMenu<frmAuditView>(m, "mnuAudit"); }},
    {"frmLogger", 7470, 3510,
     [](frmMain&, Services& s) -> QMdiSubWindow* {
         s.logger->showNormal();
         return s.logger;
     }},
};
}  // namespace

class SnapBackTest : public StationWindowsTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SnapBackTest, BothSidesGoBackWhicheverWasTooSmall) {
    const Case& c = GetParam();
    QMdiSubWindow* w = c.open(*main, *services);
    ASSERT_TRUE(w) << c.name;
    const QSize smallest = QSize(twips::toPx(c.widthTw), twips::toPx(c.heightTw)).expandedTo(w->minimumSizeHint());
    const QSize wide(smallest.width() + 200, smallest.height() + 150);
    // Too narrow only, too low only, both: the window comes back to its smallest size each time.
    for (const QSize asked : {QSize(smallest.width() - 60, wide.height()), QSize(wide.width(), smallest.height() - 40),
                              QSize(smallest.width() - 60, smallest.height() - 40)}) {
        w->resize(wide);
        ASSERT_EQ(w->size(), wide) << c.name;
        w->resize(asked);
        QTest::qWait(0);
        EXPECT_EQ(w->size(), smallest) << c.name << " asked " << asked.width() << "x" << asked.height();
    }
    // Larger than the smallest size on both sides: taken as it is.
    w->resize(smallest.width() + 10, smallest.height() + 20);
    EXPECT_EQ(w->size(), QSize(smallest.width() + 10, smallest.height() + 20)) << c.name;
    // At its smallest width it can still be made higher, and at its smallest height wider.
    w->resize(smallest);
    w->resize(smallest.width(), smallest.height() + 50);
    EXPECT_EQ(w->size(), QSize(smallest.width(), smallest.height() + 50)) << c.name;
    w->resize(smallest);
    w->resize(smallest.width() + 50, smallest.height());
    EXPECT_EQ(w->size(), QSize(smallest.width() + 50, smallest.height())) << c.name;
}

// The operator drags an edge or the corner of the window with the mouse past its smallest size:
// the drag stops at the window's own minimum, and the window goes back to its smallest size on
// both sides, whichever side was dragged.
TEST_P(SnapBackTest, DraggedSmallerByItsFrame) {
    const Case& c = GetParam();
    QMdiSubWindow* w = c.open(*main, *services);
    ASSERT_TRUE(w) << c.name;
    const QSize smallest = QSize(twips::toPx(c.widthTw), twips::toPx(c.heightTw)).expandedTo(w->minimumSizeHint());
    const QSize wide(smallest.width() + 200, smallest.height() + 150);
    struct Drag {
        const char* what;
        QPoint (*grip)(QSize);  // where the drag starts, inside the window's frame
        QPoint by;
        Qt::CursorShape cursor;  // what the pointer shows there
        QPoint along;            // a step along the frame that stays on the grip
    };
    const Drag drags[] = {
        {"right edge", [](QSize s) { return QPoint(s.width() - 2, s.height() / 2); }, QPoint(-600, 0), Qt::SizeHorCursor, QPoint(0, 1)},
        {"bottom edge", [](QSize s) { return QPoint(s.width() / 2, s.height() - 2); }, QPoint(0, -500), Qt::SizeVerCursor, QPoint(1, 0)},
        {"corner", [](QSize s) { return QPoint(s.width() - 2, s.height() - 2); }, QPoint(-600, -500), Qt::SizeFDiagCursor, QPoint(-1, 0)},
        {"right edge a little", [](QSize s) { return QPoint(s.width() - 2, s.height() / 2); }, QPoint(-230, 0), Qt::SizeHorCursor, QPoint(0, 1)},
    };
    for (const Drag& d : drags) {
        w->move(10, 10);
        w->resize(wide);
        QTest::qWait(0);
        const QPoint from = d.grip(w->size());
        // The pointer over the frame first, until the window shows it may be dragged there (it
        // takes in a new size a moment after it is made).
        bool over = false;
        w->unsetCursor();  // what the previous drag left
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QTest::mouseMove(w, (over = !over) ? from : from + d.along);
            return w->cursor().shape() == d.cursor;
        }, 5000)) << c.name << " shows no drag pointer on its " << d.what;
        QTest::mouseMove(w, from);
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 10; ++step) QTest::mouseMove(w, from + d.by * step / 10);
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, from + d.by);
        QTest::qWait(0);
        EXPECT_EQ(w->size(), smallest) << c.name << " dragged by its " << d.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, SnapBackTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });
