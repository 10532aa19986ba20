// SPDX-License-Identifier: MIT
// The virtual desktop's extent and the nearest place on a screen, in twips.
#include "ScreenLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

ScreenLayout ScreenLayout::single(QSizeF screen)
{
    ScreenLayout layout;
    layout.screens.append(QRectF(QPointF(0, 0), screen));
    return layout;
}

QSizeF ScreenLayout::desktopExtent() const
{
    QSizeF extent = screens.isEmpty() ? QSizeF() : screens.first().size();
    for (const QRectF &screen : screens) {
        extent.setWidth(std::max(extent.width(), screen.right()));
        extent.setHeight(std::max(extent.height(), screen.bottom()));
    }
    return extent;
}

bool ScreenLayout::isOnAScreen(QPointF corner) const
{
    return std::any_of(screens.begin(), screens.end(), [corner](const QRectF &screen) {
        return corner.x() >= screen.left() && corner.x() < screen.right() &&
               corner.y() >= screen.top() && corner.y() < screen.bottom();
    });
}

QPointF ScreenLayout::ontoNearestScreen(QPointF corner, int mode) const
{
    const QSizeF window = windowSizes[mode == 0 ? 0 : 1];
    QPointF best = corner;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const QRectF &screen : screens) {
        const double distance =
            std::hypot(corner.x() - std::clamp(corner.x(), screen.left(), screen.right()),
                       corner.y() - std::clamp(corner.y(), screen.top(), screen.bottom()));
        if (distance >= bestDistance)
            continue;
        bestDistance = distance;
        // The corners at which the window fits on this screen; a screen too small for it has
        // only its own corner on that side.
        const double right =
            std::max(screen.left(), screen.right() - std::max(0.0, window.width()));
        const double bottom =
            std::max(screen.top(), screen.bottom() - std::max(0.0, window.height()));
        best = QPointF(std::clamp(corner.x(), screen.left(), right),
                       std::clamp(corner.y(), screen.top(), bottom));
    }
    return best;
}
