// SetWindowPos for X11: the always-on-top call of the clock, over Qt's window flags.
#pragma once

#include <cstdint>

namespace WindowPos {

using HWND = std::uintptr_t;

inline constexpr HWND HWND_TOPMOST = HWND(-1);
inline constexpr HWND HWND_NOTOPMOST = HWND(-2);

inline constexpr uint32_t SWP_NOSIZE = 0x01;
inline constexpr uint32_t SWP_NOMOVE = 0x02;
inline constexpr uint32_t SWP_SHOWWINDOW = 0x40;

// Puts the window with this native handle above (HWND_TOPMOST) or among (HWND_NOTOPMOST) the
// other windows. With SWP_NOMOVE | SWP_NOSIZE it keeps its place and size; with
// SWP_SHOWWINDOW it is shown. Nonzero on success, 0 for an unknown window.
int32_t SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, uint32_t flags);

} // namespace WindowPos
