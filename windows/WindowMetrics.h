// Twips, colours and fonts as the clock's windows use them on this screen.
#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QSize>
#include <cstdint>

namespace WindowMetrics {

// Twips per pixel of the primary screen (15 at 96 logical DPI).
double twipsPerPixel();
int toPixels(double twips);
double toTwips(int pixels);
QPoint pointFromTwips(double left, double top);
QSize sizeFromTwips(double width, double height);

// A 0x00BBGGRR colour.
QColor fromBgr(uint32_t bgr);

// "ＭＳ ゴシック" where it exists, else a Japanese gothic, never a Latin fallback.
QFont gothicFont(double pointSize);

} // namespace WindowMetrics
