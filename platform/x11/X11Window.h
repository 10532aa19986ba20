// Questions to the X server about our own top-level windows, where Qt's cached answer can lag.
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

} // namespace X11Window
