// A window closed at the far corner of the main window, or as large as the main window's area,
// keeps its place in twips; opened again under a larger font (a screen of more dots per inch),
// the twips scale with the font and the place would run past the area's edges. Every window opens
// inside the main window's client area all the same.
#include "windows/WindowTable.h"

using namespace windowtable;

namespace {
// The windows that keep their place, with how the saved place is made.
enum class Saved { Corner, Large };
struct PlaceCase {
    const char* window;
    Saved saved;
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.window << (c.saved == Saved::Corner ? " corner" : " large"); }

const char* const kKeepPlace[] = {"AlarmLog",     "AlmLogViewer", "frmUserAlms",        "DigitalValues",        "frmMainDisplay_bank1",
                                  "frmLogOv",     "frmHistory",   "frmHistoryPlot",     "Ctrend1",              "frmTuneSettings",
                                  "frm_MainFacePlate", "frmTseries", "frmSVseries",     "frmAuditView"};

std::vector<PlaceCase> cases() {
    std::vector<PlaceCase> out;
    for (const char* w : kKeepPlace)
        for (Saved s : {Saved::Corner, Saved::Large}) out.push_back({w, s});
    return out;
}

const Entry& entryNamed(const char* name) {
    for (const Entry& e : stationWindows())
        if (std::strcmp(e.name, name) == 0) return e;
    throw std::runtime_error(name);
}
}  // namespace

class PlacesFitTest : public WindowOpener, public ::testing::WithParamInterface<PlaceCase> {
protected:
    void TearDown() override {
        QApplication::setFont(m_font);
        WindowOpener::TearDown();
    }
    QFont m_font = QApplication::font();
};

TEST_P(PlacesFitTest, OpensInsideTheMainWindowUnderALargerFont) {
    const PlaceCase& c = GetParam();
    const Entry& e = entryNamed(c.window);
    const QSize area = main->mdiArea->viewport()->size();
    bool closed = false;
    ASSERT_TRUE(e.open(*this, [&](QWidget* w) {
        auto* sub = qobject_cast<QMdiSubWindow*>(w);
        ASSERT_TRUE(sub) << c.window;
        sub->showNormal();
        if (c.saved == Saved::Large) sub->resize(sub->size().expandedTo(area - QSize(4, 4)));
        sub->move(area.width() - sub->width() - 2, area.height() - sub->height() - 2);
        QCoreApplication::sendPostedEvents();
        sub->close();  // closing stores the place (the alarm window only minimises)
        closed = true;
    })) << c.window << " did not open";
    ASSERT_TRUE(closed);
    QTest::qWait(0);
    if (std::strcmp(c.window, "AlarmLog") == 0) {
        // The alarm window is placed by the start-up; it is made afresh as the start-up makes it.
        main->mdiArea->removeSubWindow(services->alarmLog);
        delete services->alarmLog;
        services->alarmLog = new AlarmLog;
        main->addChild(services->alarmLog);
    }

    const double scaleSaved = twips::fontScale();
    QFont larger = m_font;
    larger.setPointSizeF(m_font.pointSizeF() * 1.5);
    QApplication::setFont(larger);
    QCoreApplication::sendPostedEvents();
    ASSERT_GT(twips::fontScale(), 1.3 * scaleSaved);
    if (std::strcmp(c.window, "AlarmLog") == 0) {
        settings::applyPlace(*services->alarmLog, settings::readPlace(QStringLiteral("AlarmLog"), 8790, 3165, area));
    }
    bool seen = false;
    ASSERT_TRUE(e.open(*this, [&](QWidget* w) {
        seen = true;
        layoutcheck::settle();
        const QRect g = w->geometry();
        // Inside on each side where it fits; where its contents need more than the area, from
        // the area's left or top edge.
        const bool across = g.width() <= area.width() ? g.left() >= 0 && g.right() < area.width() : g.left() == 0;
        const bool down = g.height() <= area.height() ? g.top() >= 0 && g.bottom() < area.height() : g.top() == 0;
        EXPECT_TRUE(across && down) << c.window << " at " << g.x() << "," << g.y() << " " << g.width() << "x" << g.height()
                                    << " in an area of " << area.width() << "x" << area.height();
    })) << c.window << " did not open again";
    EXPECT_TRUE(seen);
}

INSTANTIATE_TEST_SUITE_P(Windows, PlacesFitTest, ::testing::ValuesIn(cases()), [](const ::testing::TestParamInfo<PlaceCase>& i) {
    return std::string(i.param.window) + (i.param.saved == Saved::Corner ? "_corner" : "_large");
});
