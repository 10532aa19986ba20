// SPDX-License-Identifier: MIT
// Conversions between twips, pixels and the 16-bit positions that the clock keeps.
#pragma once

#include <cstdint>

namespace Twips {

constexpr double PerInch = 1440.0;

// Twips per device-independent pixel at the given logical DPI (15 at 96 DPI).
constexpr double perPixel(double logicalDpi)
{
    return PerInch / logicalDpi;
}

inline double fromPixels(double pixels, double logicalDpi)
{
    return pixels * perPixel(logicalDpi);
}

inline double toPixels(double twips, double logicalDpi)
{
    return twips / perPixel(logicalDpi);
}

// A captured position: nearest whole twip, halves to even, saturated to what a 16-bit
// field can hold so that a window far off the screen never breaks a capture.
int16_t toStoredPosition(double twips);

// A stored position brought into 0 to the screen's extent in twips, the range in which a
// saved position loads again.
int16_t clampToScreen(int16_t position, double screenTwips);

} // namespace Twips
