// Every separate window of the station under openbox, asked as a pager, a task bar or the window
// manager itself asks: minimise (WM_CHANGE_STATE, _NET_WM_STATE), maximise, full screen, resize
// (a configure request, _NET_MOVERESIZE_WINDOW) and close (_NET_CLOSE_WINDOW, WM_DELETE_WINDOW).
// Afterwards the window is in the state its title-bar buttons and border allow, and the main
// window is never left minimised behind a dialog.
#include "frames/OwnDisplay.h"
#include "frames/WmClient.h"
#include "windows/WindowTable.h"

#include <QAbstractNativeEventFilter>
#include <QDir>
#include <QProcess>
#include <QPointer>

using namespace windowtable;

namespace {

enum class Ask { Look, IconifyChangeState, IconifyNetState, Maximise, FullScreen, ResizeConfigure, ResizeMoveResize, CloseNet, CloseDelete };
const char* const kAskNames[] = {"look", "iconifyChangeState", "iconifyNetState", "maximise", "fullScreen",
                                 "resizeConfigure", "resizeMoveResize", "closeNet", "closeDelete"};

using frame::Border;

// The separate windows and their borders; their openers and buttons come from the station's table.
struct Separate {
    const char* name;
    Border border;
};
const Separate kSeparate[] = {
    {"frmMain", Border::Sizable},           {"frmSplash", Border::Fixed},          {"frmAbout", Border::Fixed},
    {"frmEmailSettings", Border::Fixed},    {"frmWebServer", Border::Fixed},       {"frmRelayCard", Border::Sizable},
    {"frmNotes_general", Border::Fixed},    {"frmNotes_service", Border::Fixed},   {"frmControlSetup", Border::Fixed},
    {"frmLoggingSetup", Border::Fixed},     {"frmDeviceLogSetup", Border::Fixed},  {"TrendSetup_history", Border::Fixed},
    {"TrendSetup_trend", Border::Fixed},    {"TrendSetup_tuning", Border::Fixed},  {"frmGaurSoak_waitFor", Border::Fixed},
    {"frmGaurSoak_guarSoak", Border::Fixed}, {"frmGaurSoak_loopsAutoStart", Border::Fixed}, {"frmSchedStart", Border::Sizable},
    {"frmExportSched", Border::Fixed},      {"frmLogin", Border::Fixed},           {"frmChngPasswrd", Border::Fixed},
    {"frmPasswords", Border::Fixed},        {"MsgBox", Border::Fixed},             {"InputBox", Border::Fixed},
    {"FileDialog", Border::Sizable},
};

const Entry* entryNamed(const char* name) {
    for (const Entry& e : stationWindows())
        if (std::strcmp(e.name, name) == 0) return &e;
    return nullptr;
}

struct Case {
    Separate window;
    Ask ask;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.window.name << ' ' << kAskNames[int(c.ask)]; }

std::vector<Case> cases() {
    std::vector<Case> out;
    for (const Separate& s : kSeparate)
        for (int a = 0; a <= int(Ask::CloseDelete); ++a) {
            // A window that may be maximised is left to the window manager's full screen.
            if (Ask(a) == Ask::FullScreen && entryNamed(s.name) && entryNamed(s.name)->buttons & frame::Maximise) continue;
            out.push_back({s, Ask(a)});
        }
    return out;
}

// What reaches the window from the window system: close requests and state changes.
class Spy : public QObject {
public:
    explicit Spy(QWidget* w) : m_w(w) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == m_w && e->type() == QEvent::Close && e->spontaneous()) ++closeRequests;
        return false;
    }
    int closeRequests = 0;

private:
    QWidget* m_w;
};

// The pings of WmClient as the application's own connection receives them.
class PingSeen : public QAbstractNativeEventFilter {
public:
    explicit PingSeen(xcb_atom_t ping) : m_ping(ping) { qApp->installNativeEventFilter(this); }
    ~PingSeen() override { qApp->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* ev = static_cast<xcb_generic_event_t*>(message);
        if ((ev->response_type & ~0x80) == XCB_PROPERTY_NOTIFY && reinterpret_cast<xcb_property_notify_event_t*>(ev)->atom == m_ping) ++seen;
        return false;
    }
    uint32_t seen = 0;

private:
    xcb_atom_t m_ping;
};

}  // namespace

// With KESTOVA_SHOTS=<folder>, the whole screen as the window manager draws it, frame and all.
static void shootScreen(const char* name) {
    const QString folder = qEnvironmentVariable("KESTOVA_SHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    QTest::qWait(200);  // painted
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 folder + QStringLiteral("/wm-") + QString::fromLatin1(name) + QStringLiteral(".png")});
}

class FrameTest : public WindowOpener, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        WindowOpener::SetUp();
        ASSERT_TRUE(ownDisplayFailure().isEmpty()) << ownDisplayFailure().toStdString();
        ASSERT_TRUE(x.connected()) << "no connection to the test's X server";
    }
    // The window manager has handled every request sent so far.
    void handled() {
        x.askMarker();
        ASSERT_TRUE(QTest::qWaitFor([&] { return x.markerAnswered(); }, 10000)) << "the window manager does not answer";
    }
    // The window's own client has taken in everything the server sent it so far.
    void caughtUp() {
        const uint32_t n = pings.seen + 1;
        x.ping(main->winId(), n);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pings.seen >= n; }, 10000)) << "the window's client does not answer";
        QCoreApplication::sendPostedEvents();
    }
    bool hasState(xcb_window_t id, const char* state) { return x.atoms(id, "_NET_WM_STATE").contains(QLatin1String(state)); }
    void check(const Case& c, QWidget* w);

    WmClient x;
    PingSeen pings{x.atom("_KESTOVA_TEST_PING")};
};

void FrameTest::check(const Case& c, QWidget* w) {
    const Entry& e = *entryNamed(c.window.name);
    ASSERT_TRUE(w->isWindow()) << c.window.name << " is not a separate window";
    QPointer<QWidget> win = w;
    const xcb_window_t id = w->winId(), mainId = main->winId();
    const bool isMain = w == main;
    ASSERT_TRUE(QTest::qWaitFor([&] { return x.wmState(id) == 1; }, 10000)) << "openbox did not take the window";
    handled();
    // The window and the window manager agree on its size (the opener may just have set it).
    // Sizes on the screen, in its dots: the window's own, scaled by the screen's dots per pixel.
    auto shown = [w] { return (QSizeF(w->size()) * w->devicePixelRatioF()).toSize(); };
    auto near = [](QSize a, QSize b) { return std::abs(a.width() - b.width()) <= 1 && std::abs(a.height() - b.height()) <= 1; };
    ASSERT_TRUE(QTest::qWaitFor([&] { return near(x.size(id), shown()); }, 5000)) << "the window manager keeps another size";
    const QSize before = x.size(id);
    const QStringList actions = x.atoms(id, "_NET_WM_ALLOWED_ACTIONS");
    Spy spy(w);
    if (isMain) nextAnswer = msg::No;  // the exit question: stay
    auto mainNormal = [&] { return x.wmState(mainId) == 1 && !main->isMinimized(); };
    // Holds once the window manager has handled the request and the window has answered; and
    // still holds once the window manager has handled whatever the window asked in turn.
    auto endsAs = [&](const std::function<bool()>& state, const char* what) {
        handled();
        EXPECT_TRUE(QTest::qWaitFor(state, 5000)) << what;
        handled();
        QTest::qWait(50);
        EXPECT_TRUE(state()) << what << " (afterwards)";
    };

    const bool fixed = c.window.border == Border::Fixed;
    switch (c.ask) {
        case Ask::Look:
            shootScreen(c.window.name);
            if (fixed)
                for (const char* a : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
                    EXPECT_FALSE(actions.contains(QLatin1String(a))) << a << " in " << actions.join(' ').toStdString();
            else
                EXPECT_TRUE(actions.contains(QStringLiteral("_NET_WM_ACTION_RESIZE"))) << actions.join(' ').toStdString();
            break;
        case Ask::IconifyChangeState:
        case Ask::IconifyNetState:
            if (c.ask == Ask::IconifyChangeState) x.iconifyByChangeState(id);
            else x.addState(id, "_NET_WM_STATE_HIDDEN");
            if (e.buttons & frame::Minimise)
                endsAs([&] { return x.wmState(id) == 3 && w->isMinimized(); }, "minimised");
            else
                endsAs([&] { return x.wmState(id) == 1 && !w->isMinimized() && mainNormal(); }, "not minimised, nor the main window");
            break;
        case Ask::Maximise:
            x.addState(id, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
            if (e.buttons & frame::Maximise)
                endsAs([&] { return w->isMaximized() && hasState(id, "_NET_WM_STATE_MAXIMIZED_VERT"); }, "maximised");
            else
                endsAs([&] {
                    return !w->isMaximized() && !hasState(id, "_NET_WM_STATE_MAXIMIZED_VERT") && !hasState(id, "_NET_WM_STATE_MAXIMIZED_HORZ") &&
                           x.size(id) == before && near(shown(), before);
                }, "not maximised, size kept");
            break;
        case Ask::FullScreen:
            x.addState(id, "_NET_WM_STATE_FULLSCREEN");
            endsAs([&] { return !w->isFullScreen() && !hasState(id, "_NET_WM_STATE_FULLSCREEN") && x.size(id) == before && near(shown(), before); },
                   "not full screen, size kept");
            break;
        case Ask::ResizeConfigure:
        case Ask::ResizeMoveResize: {
            QSize asked = before + QSize(120, 90);
            if (asked.width() > kTestScreen.width() - 40 || asked.height() > kTestScreen.height() - 60) asked = before - QSize(120, 90);
            if (c.ask == Ask::ResizeConfigure) x.resizeByConfigure(id, asked);
            else x.resizeByMoveResize(id, asked);
            const QSize after = fixed ? before : asked;
            endsAs([&] { return near(x.size(id), after) && near(shown(), after); }, fixed ? "size kept" : "resized");
            break;
        }
        case Ask::CloseNet:
        case Ask::CloseDelete:
            if (c.ask == Ask::CloseNet) x.closeByWindowManager(id);
            else x.deleteWindow(id);
            // A close request the window manager passes on has reached the window, and the window
            // has answered it.
            handled();
            caughtUp();
            if (c.ask == Ask::CloseDelete) {
                EXPECT_GT(spy.closeRequests, 0) << "the close request did not reach the window";
            }
            if (isMain) {
                ASSERT_FALSE(boxes.isEmpty()) << "the main window did not ask before closing";
                EXPECT_EQ(boxes.last().text, QStringLiteral("Exit - are you sure?"));
                EXPECT_TRUE(main->isVisible());
            } else if (e.buttons & frame::Close) {
                EXPECT_TRUE(!win || !win->isVisible()) << "still open";
            } else {
                EXPECT_TRUE(win && win->isVisible()) << "closed though it has no control box";
            }
            break;
    }
    const bool mainMinimisedOnPurpose = isMain && (c.ask == Ask::IconifyChangeState || c.ask == Ask::IconifyNetState);
    if (!mainMinimisedOnPurpose) {
        EXPECT_TRUE(mainNormal()) << "the main window was left minimised";
    }
}

TEST_P(FrameTest, KeepsToItsFrame) {
    const Case& c = GetParam();
    const Entry* e = entryNamed(c.window.name);
    ASSERT_TRUE(e) << c.window.name << " is not in the table of windows";
    bool visited = false;
    const bool opened = e->open(*this, [&](QWidget* w) {
        visited = true;
        check(c, w);
    });
    ASSERT_TRUE(opened && visited) << c.window.name << " did not open";
}

INSTANTIATE_TEST_SUITE_P(Separate, FrameTest, ::testing::ValuesIn(cases()), [](const ::testing::TestParamInfo<Case>& i) {
    return std::string(i.param.window.name) + "_" + kAskNames[int(i.param.ask)];
});
