// SPDX-License-Identifier: MIT
// The screens side by side as the clock's saved place sees them: the virtual desktop they make,
// and bringing a corner that stands on none of them onto the nearest.
#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The screens' geometries in twips, the primary first, and the outer size of each display
// window (the bar's, then the character window's) for bringing a corner onto a screen.
struct ScreenLayout
{
    QList<QRectF> screens;
    QSizeF windowSizes[2] = {QSizeF(0, 0), QSizeF(0, 0)};

    // A layout of one screen of the given size at the origin, with windows of no size.
    static ScreenLayout single(QSizeF screen);

    // The virtual desktop's extent: from 0 to the furthest right and the furthest bottom edge
    // of any screen, and never less than the primary screen's size.
    QSizeF desktopExtent() const;

    // True when the corner stands on a screen: within its left and top edges and short of its
    // right and bottom ones.
    bool isOnAScreen(QPointF corner) const;

    // The place nearest to corner on the screen nearest to it at which the window of the
    // mode (0 the bar, 1 the character window) fits whole, or as much of it as the screen has
    // room for, from the screen's corner. The corner itself when there is no screen.
    QPointF ontoNearestScreen(QPointF corner, int mode) const;
};
