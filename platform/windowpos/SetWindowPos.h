// SPDX-License-Identifier: MIT
// SetWindowPos for X11: the always-on-top call of the clock, on the window's own native window.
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
// The window keeps its native window (and so its handle) throughout.
int32_t SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, uint32_t flags);

// Whether the window is topmost: what the last SetWindowPos with HWND_TOPMOST or HWND_NOTOPMOST
// made it (as the WS_EX_TOPMOST style on Windows). False for an unknown window.
bool IsTopMost(HWND window);

} // namespace WindowPos
