// SPDX-License-Identifier: MIT
// Rounding, saturation and clamping of captured window positions.
#include "Twips.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

namespace Twips {

int16_t toStoredPosition(double twips)
{
    if (std::isnan(twips))
        return 0;
    // std::nearbyint rounds halves to even in the default rounding mode.
    const double rounded = std::nearbyint(twips);
    if (rounded <= std::numeric_limits<int16_t>::min())
        return std::numeric_limits<int16_t>::min();
    if (rounded >= std::numeric_limits<int16_t>::max())
        return std::numeric_limits<int16_t>::max();
    return static_cast<int16_t>(rounded);
}

int16_t clampToScreen(int16_t position, double screenTwips)
{
    if (position < 0 || std::isnan(screenTwips) || screenTwips < 0)
        return 0;
    const double high =
        std::min(std::floor(screenTwips), double(std::numeric_limits<int16_t>::max()));
    return double(position) > high ? static_cast<int16_t>(high) : position;
}

} // namespace Twips
