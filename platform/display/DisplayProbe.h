// SPDX-License-Identifier: MIT
// The platform the clock's windows run on, and whether the X display it would open can be
// reached, asked before Qt tries and aborts.
#pragma once

#include <QByteArray>
#include <QString>

namespace DisplayProbe {

struct PlatformChoice
{
    QByteArray platform;         // the value for QT_QPA_PLATFORM
    bool waylandRefused = false; // the user asked for native Wayland
};

// The clock places its windows at absolute positions and keeps them above others, which native
// Wayland does not let a program do, so a request for Wayland (QT_QPA_PLATFORM=wayland...)
// becomes X11 (XWayland); no request means X11 too. Any other choice, such as offscreen, stays.
PlatformChoice choosePlatform(const QByteArray &requested);

// The line saying why a request for Wayland was not followed.
QString waylandRefusedLine();

// For the xcb platform: empty when Qt's xcb plugin is there and the display named by DISPLAY
// answers; otherwise one plain line saying what is missing. Other platforms: empty.
QString problem(const QByteArray &platform);

} // namespace DisplayProbe
