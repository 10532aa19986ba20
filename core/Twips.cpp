// Rounding and saturation of captured window positions.
#include "Twips.h"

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

} // namespace Twips
