// SPDX-License-Identifier: MIT
// The single shared ClockState instance.
#include "ClockState.h"

ClockState &clockState()
{
    static ClockState state;
    return state;
}
