// Whether the X display the clock would open can be reached, asked before Qt tries and aborts.
#pragma once

#include <QString>

namespace DisplayProbe {

// Empty when the display named by DISPLAY answers; otherwise one plain line saying why not.
QString problem();

} // namespace DisplayProbe
