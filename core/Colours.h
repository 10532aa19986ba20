// SPDX-License-Identifier: MIT
// The clock's colours, as 0x00BBGGRR values.
#pragma once

#include <cstdint>

namespace Colours {
inline constexpr uint32_t Green = 0x00FF00;
inline constexpr uint32_t Cyan = 0xFFFF00;
inline constexpr uint32_t Orange = 0x0080FF;
inline constexpr uint32_t Pink = 0xFFC0FF;
} // namespace Colours
