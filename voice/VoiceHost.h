// SPDX-License-Identifier: MIT
// What the voice player needs from the running program: a window for the sound library,
// the system beep, and a way to let events run while a clip plays.
#pragma once

#include <cstdint>
#include <functional>

class VoiceHost
{
public:
    virtual ~VoiceHost() = default;
    // The native handle of the compact window, which the sound library opens for.
    virtual int32_t soundWindowHandle() = 0;
    virtual void beep() = 0;
    // Runs events in one event loop until `ended` gives true. It is first asked after
    // firstCheckMs (0: once the events pending now have run), then every pollMs.
    virtual void waitForEnd(int firstCheckMs, int pollMs, const std::function<bool()> &ended) = 0;
};
