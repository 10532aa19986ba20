// xcb round trips for the few facts that must come from the server itself.
#include "X11Window.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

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

} // namespace

bool available()
{
    return connection() != nullptr;
}

std::optional<QPoint> clientRootPosition(WId window)
{
    xcb_connection_t *c = connection();
    if (!c || window == 0)
        return std::nullopt;
    const xcb_setup_t *setup = xcb_get_setup(c);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;
    if (!screen)
        return std::nullopt;
    const auto cookie = xcb_translate_coordinates(c, xcb_window_t(window), screen->root, 0, 0);
    std::unique_ptr<xcb_translate_coordinates_reply_t, FreeDeleter> reply(
        xcb_translate_coordinates_reply(c, cookie, nullptr));
    if (!reply)
        return std::nullopt;
    return QPoint(reply->dst_x, reply->dst_y);
}

} // namespace X11Window
