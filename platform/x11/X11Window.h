// Questions to the X server about our own top-level windows, where Qt's cached answer can lag,
// and the one window manager hint that Qt has no word for.
#pragma once

#include <QPoint>
#include <QtGui/qwindowdefs.h>
#include <optional>

namespace X11Window {

// True when the program runs on the X11 (xcb) platform.
bool available();

// Where the window's client area stands on the screen, asked of the server. A window manager
// that moves a borderless window inside its own frame does not always tell the client, so
// Qt's own idea of the position can be stale.
std::optional<QPoint> clientRootPosition(WId window);

// Waits until the server has the window's client area at the given place, which happens once
// the window manager has carried out a move that the program asked for. False when that does
// not happen within the time, for instance because the window manager chose another place.
bool waitForClientPosition(WId window, const QPoint &position, int timeoutMs);

// Asks the window manager to keep the window out of the task bar and the pager
// (_NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER). A window manager drops the hint when
// the window is hidden, so this belongs just before every show; on a window already on the
// screen it asks the window manager directly.
void skipTaskbar(WId window);

} // namespace X11Window
