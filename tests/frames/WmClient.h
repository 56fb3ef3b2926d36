#pragma once
// A second client of the X server, doing what a pager, a task bar or the window manager itself
// asks of a window (minimise, maximise, resize, close) and reading what the window manager then
// says of it. Plain xcb, so it shares nothing with the toolkit the windows under test use.
#include <xcb/xcb.h>

#include <QByteArray>
#include <QSize>
#include <QStringList>

#include <cstdlib>
#include <cstring>
#include <memory>

class WmClient {
public:
    explicit WmClient(const QByteArray& display = qgetenv("DISPLAY")) {
        m_c = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(m_c)) return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~WmClient() {
        if (m_marker) xcb_destroy_window(m_c, m_marker);
        xcb_disconnect(m_c);
    }
    WmClient(const WmClient&) = delete;
    WmClient& operator=(const WmClient&) = delete;

    bool connected() const { return m_root != 0; }

    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    QString atomName(xcb_atom_t a) {
        auto* r = xcb_get_atom_name_reply(m_c, xcb_get_atom_name(m_c, a), nullptr);
        if (!r) return {};
        const QString n = QString::fromLatin1(xcb_get_atom_name_name(r), xcb_get_atom_name_name_length(r));
        std::free(r);
        return n;
    }

    // A window manager runs: it names its check window on the root.
    bool windowManagerRuns() { return !cardinals(m_root, "_NET_SUPPORTING_WM_CHECK").isEmpty(); }

    // The names in an atom-list property (_NET_WM_STATE, _NET_WM_ALLOWED_ACTIONS, ...).
    QStringList atoms(xcb_window_t w, const char* property) {
        QStringList out;
        for (uint32_t a : cardinals(w, property, XCB_ATOM_ATOM)) out << atomName(a);
        return out;
    }
    // ICCCM WM_STATE: 0 withdrawn, 1 normal, 3 iconic; -1 when the window manager has not set it.
    int wmState(xcb_window_t w) {
        const QList<uint32_t> v = cardinals(w, "WM_STATE", atom("WM_STATE"));
        return v.isEmpty() ? -1 : int(v.first());
    }
    QSize size(xcb_window_t w) {
        auto* r = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr);
        if (!r) return {};
        const QSize s(r->width, r->height);
        std::free(r);
        return s;
    }

    // Requests, as a pager or task bar sends them to the window manager.
    void iconifyByChangeState(xcb_window_t w) { toRoot(w, "WM_CHANGE_STATE", {3}); }
    void addState(xcb_window_t w, const char* a, const char* b = nullptr) {
        toRoot(w, "_NET_WM_STATE", {1, atom(a), b ? atom(b) : 0, 2});
    }
    void resizeByConfigure(xcb_window_t w, QSize s) {
        const uint32_t v[] = {uint32_t(s.width()), uint32_t(s.height())};
        xcb_configure_window(m_c, w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, v);
        xcb_flush(m_c);
    }
    void resizeByMoveResize(xcb_window_t w, QSize s) {
        // Width and height given, from a pager.
        toRoot(w, "_NET_MOVERESIZE_WINDOW", {(1u << 10) | (1u << 11) | (2u << 12), 0, 0, uint32_t(s.width()), uint32_t(s.height())});
    }
    void closeByWindowManager(xcb_window_t w) { toRoot(w, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2}); }
    // What the window manager sends the window when its close box is pressed.
    void deleteWindow(xcb_window_t w) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = w;
        e.type = atom("WM_PROTOCOLS");
        e.data.data32[0] = atom("WM_DELETE_WINDOW");
        e.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        xcb_flush(m_c);
    }

    // Touches a property of the window: the window's own client sees the change after every
    // event the server sent it before, the window manager's included.
    void ping(xcb_window_t w, uint32_t n) {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, atom("_KESTOVA_TEST_PING"), XCB_ATOM_CARDINAL, 32, 1, &n);
        xcb_flush(m_c);
    }

    // The window manager handles requests in the order they reach it: a request for the frame
    // extents of a window of ours, which it answers by setting a property, follows the requests
    // sent before it. Answered, the window manager has done what it was going to do with them.
    void askMarker() {
        if (!m_marker) {
            m_marker = xcb_generate_id(m_c);
            const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
            xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_marker, m_root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              s->root_visual, 0, nullptr);
        }
        xcb_delete_property(m_c, m_marker, atom("_NET_FRAME_EXTENTS"));
        toRoot(m_marker, "_NET_REQUEST_FRAME_EXTENTS", {});
    }
    bool markerAnswered() { return !cardinals(m_marker, "_NET_FRAME_EXTENTS").isEmpty(); }

private:
    QList<uint32_t> cardinals(xcb_window_t w, const char* property, xcb_atom_t type = XCB_ATOM_ANY) {
        QList<uint32_t> out;
        auto* r = xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, w, atom(property), type, 0, 1024), nullptr);
        if (!r) return out;
        if (r->format == 32) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
            for (int i = 0, n = xcb_get_property_value_length(r) / 4; i < n; ++i) out << v[i];
        }
        std::free(r);
        return out;
    }
    void toRoot(xcb_window_t w, const char* type, std::initializer_list<uint32_t> data) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = w;
        e.type = atom(type);
        int i = 0;
        for (uint32_t d : data) e.data.data32[i++] = d;
        xcb_send_event(m_c, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&e));
        xcb_flush(m_c);
    }
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_marker = 0;
};
