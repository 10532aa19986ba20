// SPDX-License-Identifier: MIT
// xcb round trips for the few facts that must come from the server itself.
#include "X11Window.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QList>
#include <QThread>
#include <QWindow>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace X11Window {

namespace {

xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};

template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_window_t rootOf(xcb_connection_t *c)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    const auto cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// EWMH: asks the window manager to set _NET_FRAME_EXTENTS to the frame it would give the window,
// even before it is mapped; one that does not know the request says nothing.
void sendFrameExtentsRequest(xcb_connection_t *c, xcb_window_t window)
{
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof(message));
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = internAtom(c, "_NET_REQUEST_FRAME_EXTENTS");
    if (message.type == XCB_ATOM_NONE)
        return;
    xcb_send_event(c, 0, rootOf(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(c);
}

QList<xcb_atom_t> atomList(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property)
{
    const auto cookie = xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    QList<xcb_atom_t> atoms;
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM)
        return atoms;
    const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i)
        atoms.append(data[i]);
    return atoms;
}

bool isMapped(xcb_connection_t *c, xcb_window_t window)
{
    Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
}

// The window's native id now; none for a window that has no native window (yet).
xcb_window_t nativeId(const QWindow *window)
{
    return window && window->handle() ? xcb_window_t(window->winId())
                                      : xcb_window_t(XCB_WINDOW_NONE);
}

// The server counts in device pixels, the program in Qt's logical pixels; on a scaled screen
// (QT_SCALE_FACTOR, a high-DPI screen) they differ by the window's device pixel ratio.
QPoint toLogical(const QWindow *window, int x, int y)
{
    const qreal ratio = window->devicePixelRatio();
    return QPoint(qRound(x / ratio), qRound(y / ratio));
}

// Adds (on) or removes states of the window's _NET_WM_STATE.
void changeState(xcb_connection_t *c, xcb_window_t w, const QList<xcb_atom_t> &states, bool on)
{
    const xcb_atom_t property = internAtom(c, "_NET_WM_STATE");
    if (property == XCB_ATOM_NONE || states.contains(xcb_atom_t(XCB_ATOM_NONE)) ||
        states.size() > 2)
        return;

    if (isMapped(c, w)) {
        // A managed window's state belongs to the window manager: ask it (EWMH, _NET_WM_STATE).
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof(message));
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = w;
        message.type = property;
        message.data.data32[0] = on ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE
        message.data.data32[1] = states.value(0);
        message.data.data32[2] = states.value(1);
        message.data.data32[3] = 1; // from an application
        xcb_send_event(c, 0, rootOf(c),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
    } else {
        // Before the map the property is ours; Qt merges what it finds there with its own
        // states when it maps the window, and the window manager reads it then.
        QList<xcb_atom_t> present = atomList(c, w, property);
        for (xcb_atom_t atom : states) {
            if (on && !present.contains(atom))
                present.append(atom);
            if (!on)
                present.removeAll(atom);
        }
        if (present.isEmpty())
            xcb_delete_property(c, w, property);
        else
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, XCB_ATOM_ATOM, 32,
                                uint32_t(present.size()), present.constData());
    }
    xcb_flush(c);
}

} // namespace

bool available()
{
    return connection() != nullptr;
}

namespace {

// The frame's extents in the server's pixels, as _NET_FRAME_EXTENTS has them.
struct Extents
{
    uint32_t left, right, top, bottom;
};

std::optional<Extents> extentsProperty(xcb_connection_t *c, xcb_window_t w)
{
    const xcb_atom_t property = internAtom(c, "_NET_FRAME_EXTENTS");
    if (property == XCB_ATOM_NONE)
        return std::nullopt;
    const auto cookie = xcb_get_property(c, 0, w, property, XCB_ATOM_CARDINAL, 0, 4);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_CARDINAL ||
        xcb_get_property_value_length(reply.get()) != int(4 * sizeof(uint32_t)))
        return std::nullopt;
    const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    return Extents{data[0], data[1], data[2], data[3]};
}

// Where on the screen the window's client area, or with outer the frame as drawn, stands.
std::optional<QPoint> rootPosition(const QWindow *window, bool outer)
{
    xcb_connection_t *c = connection();
    const xcb_window_t client = nativeId(window);
    if (!c || client == XCB_WINDOW_NONE)
        return std::nullopt;
    const xcb_window_t root = rootOf(c);
    if (root == XCB_WINDOW_NONE)
        return std::nullopt;
    // The outermost ancestor below the root: the window manager's frame window, or the client
    // itself while nothing frames it. Window managers reparent a client once or twice; a few
    // levels are plenty.
    xcb_window_t w = client;
    for (int level = 0; outer && level < 8; ++level) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
        if (!tree)
            return std::nullopt;
        if (tree->parent == root || tree->parent == XCB_WINDOW_NONE)
            break;
        w = tree->parent;
    }
    // A framed client with announced extents: its own corner less the visible frame's. The
    // extents of an unframed window are at most left over from its last frame.
    std::optional<Extents> extents;
    if (w != client) {
        extents = extentsProperty(c, client);
        if (extents)
            w = client;
    }
    Reply<xcb_translate_coordinates_reply_t> reply(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr));
    if (!reply)
        return std::nullopt;
    if (extents)
        return toLogical(window, reply->dst_x - int(extents->left),
                         reply->dst_y - int(extents->top));
    return toLogical(window, reply->dst_x, reply->dst_y);
}

} // namespace

std::optional<QPoint> clientRootPosition(const QWindow *window)
{
    return rootPosition(window, false);
}

std::optional<QPoint> frameRootPosition(const QWindow *window)
{
    return rootPosition(window, true);
}

namespace {

QMargins toMargins(const Extents &extents)
{
    return QMargins(int(extents.left), int(extents.top), int(extents.right), int(extents.bottom));
}

// One axis of clientPositionFor: Qt puts a window's corner at the nearest server pixel to the
// program's one, and frameRootPosition reads it back the same way.
int clientAxisFor(qreal ratio, int outer, int extent)
{
    const auto readBack = [ratio, extent](int client) {
        return qRound((qRound(client * ratio) - extent) / ratio);
    };
    const qreal ideal = (outer * ratio + extent) / ratio;
    const int low = int(std::floor(ideal));
    int best = qRound(ideal);
    qreal bestError = -1;
    for (int client : {low, low + 1}) {
        if (readBack(client) != outer)
            continue;
        const qreal error = std::abs(qRound(client * ratio) - extent - outer * ratio);
        if (bestError < 0 || error < bestError) {
            best = client;
            bestError = error;
        }
    }
    return best;
}

bool isFramed(xcb_connection_t *c, xcb_window_t w)
{
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    return tree && tree->parent != tree->root && tree->parent != XCB_WINDOW_NONE;
}

} // namespace

std::optional<QMargins> frameExtents(const QWindow *window)
{
    xcb_connection_t *c = connection();
    const xcb_window_t w = nativeId(window);
    if (!c || w == XCB_WINDOW_NONE || !isFramed(c, w))
        return std::nullopt;
    const std::optional<Extents> extents = extentsProperty(c, w);
    if (!extents)
        return std::nullopt;
    return toMargins(*extents);
}

std::optional<QMargins> requestFrameExtents(const QWindow *window, int timeoutMs)
{
    xcb_connection_t *c = connection();
    const xcb_window_t w = nativeId(window);
    const xcb_atom_t property = c ? internAtom(c, "_NET_FRAME_EXTENTS") : xcb_atom_t(XCB_ATOM_NONE);
    if (property == XCB_ATOM_NONE || w == XCB_WINDOW_NONE)
        return std::nullopt;
    // What a last frame left behind goes first, so that only the answer is read. EWMH: the
    // window manager sets the property to what it would give the window, and says nothing if it
    // does not know the request.
    xcb_delete_property(c, w, property);
    sendFrameExtentsRequest(c, w);
    const QDeadlineTimer deadline(timeoutMs);
    std::optional<Extents> extents;
    while (!(extents = extentsProperty(c, w)) && !deadline.hasExpired())
        QThread::usleep(500);
    if (!extents)
        return std::nullopt;
    return toMargins(*extents);
}

void askForFrameExtents(const QWindow *window)
{
    xcb_connection_t *c = connection();
    const xcb_window_t w = nativeId(window);
    if (!c || w == XCB_WINDOW_NONE)
        return;
    sendFrameExtentsRequest(c, w);
}

std::optional<QMargins> announcedFrameExtents(const QWindow *window)
{
    xcb_connection_t *c = connection();
    const xcb_window_t w = nativeId(window);
    if (!c || w == XCB_WINDOW_NONE)
        return std::nullopt;
    const std::optional<Extents> extents = extentsProperty(c, w);
    if (!extents)
        return std::nullopt;
    const QMargins margins = toMargins(*extents);
    // Openbox leaves zeros behind on a window it no longer frames; a framed window may truly
    // have no frame at all.
    if (margins.isNull() && !isFramed(c, w))
        return std::nullopt;
    return margins;
}

FrameExtentsWatch::FrameExtentsWatch(QWindow *window, QObject *parent)
    : QObject(parent), m_window(window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    m_property = internAtom(c, "_NET_FRAME_EXTENTS");
    if (m_property != XCB_ATOM_NONE)
        QCoreApplication::instance()->installNativeEventFilter(this);
}

FrameExtentsWatch::~FrameExtentsWatch()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool FrameExtentsWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !m_window || !message)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    if (notify->atom != m_property || notify->window != nativeId(m_window))
        return false;
    // Qt goes on with the event and those read with it before the news is told, so that what
    // the receiver asks of Qt is as up to date as Qt gets. Several changes in one go make one
    // report of the last.
    if (!m_reportPending) {
        m_reportPending = true;
        QMetaObject::invokeMethod(this, &FrameExtentsWatch::report, Qt::QueuedConnection);
    }
    return false;
}

void FrameExtentsWatch::report()
{
    m_reportPending = false;
    if (const auto extents = announcedFrameExtents(m_window))
        emit announced(*extents);
}

QPoint clientPositionFor(const QWindow *window, const QPoint &outer, const QMargins &extents)
{
    const qreal ratio = window->devicePixelRatio();
    return QPoint(clientAxisFor(ratio, outer.x(), extents.left()),
                  clientAxisFor(ratio, outer.y(), extents.top()));
}

bool waitForClientPosition(const QWindow *window, const QPoint &position, int timeoutMs)
{
    // The window manager moves the window in its own time, normally within a few round trips.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const auto now = clientRootPosition(window);
        if (!now || *now == position)
            return now.has_value();
        if (deadline.hasExpired())
            return false;
        QThread::usleep(100);
    }
}

void skipTaskbar(const QWindow *window)
{
    xcb_connection_t *c = connection();
    const xcb_window_t w = nativeId(window);
    if (!c || w == XCB_WINDOW_NONE)
        return;
    changeState(
        c, w,
        {internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR"), internAtom(c, "_NET_WM_STATE_SKIP_PAGER")},
        true);
}

void setAbove(const QWindow *window, bool on)
{
    xcb_connection_t *c = connection();
    const xcb_window_t w = nativeId(window);
    if (!c || w == XCB_WINDOW_NONE)
        return;
    changeState(c, w, {internAtom(c, "_NET_WM_STATE_ABOVE")}, on);
}

namespace {

// The Motif window manager hints, as every X11 window manager reads them.
constexpr uint32_t MwmHintsFunctions = 1u << 0;
constexpr uint32_t MwmHintsDecorations = 1u << 1;
constexpr uint32_t MwmHintsInputMode = 1u << 2;
constexpr uint32_t MwmFuncMove = 1u << 2;
constexpr uint32_t MwmFuncClose = 1u << 5;
constexpr uint32_t MwmDecorBorder = 1u << 1;
constexpr uint32_t MwmDecorTitle = 1u << 3;
constexpr uint32_t MwmDecorMenu = 1u << 4;

// The name the running window manager gives itself (EWMH: _NET_WM_NAME of the window that
// _NET_SUPPORTING_WM_CHECK names), or nothing.
QByteArray windowManagerName(xcb_connection_t *c)
{
    const xcb_atom_t check = internAtom(c, "_NET_SUPPORTING_WM_CHECK");
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, rootOf(c), check, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return {};
    const xcb_window_t wm = *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    const xcb_atom_t name = internAtom(c, "_NET_WM_NAME");
    Reply<xcb_get_property_reply_t> text(xcb_get_property_reply(
        c, xcb_get_property(c, 0, wm, name, internAtom(c, "UTF8_STRING"), 0, 64), nullptr));
    if (!text || text->format != 8)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(text.get())),
                      xcb_get_property_value_length(text.get()));
}

} // namespace

void askForCloseBoxOnly(const QWindow *window, bool asToolbar)
{
    xcb_connection_t *c = connection();
    const xcb_window_t w = nativeId(window);
    if (!c || w == XCB_WINDOW_NONE)
        return;
    const xcb_atom_t motif = internAtom(c, "_MOTIF_WM_HINTS");
    if (motif == XCB_ATOM_NONE)
        return;
    // flags, functions, decorations, input mode, status
    uint32_t hints[5] = {MwmHintsFunctions | MwmHintsDecorations, MwmFuncMove | MwmFuncClose,
                         MwmDecorBorder | MwmDecorTitle | MwmDecorMenu, 0, 0};
    Reply<xcb_get_property_reply_t> present(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, motif, motif, 0, 5), nullptr));
    if (present && present->format == 32 &&
        xcb_get_property_value_length(present.get()) >= int(sizeof(hints))) {
        const auto *old = static_cast<const uint32_t *>(xcb_get_property_value(present.get()));
        hints[0] |= old[0] & MwmHintsInputMode;
        hints[3] = old[3];
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, motif, motif, 32, 5, hints);

    if (asToolbar && windowManagerName(c) == "Openbox") {
        const xcb_atom_t type = internAtom(c, "_NET_WM_WINDOW_TYPE");
        const xcb_atom_t toolbar = internAtom(c, "_NET_WM_WINDOW_TYPE_TOOLBAR");
        if (type != XCB_ATOM_NONE && toolbar != XCB_ATOM_NONE)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, type, XCB_ATOM_ATOM, 32, 1, &toolbar);
    }
    xcb_flush(c);
}

} // namespace X11Window
