// What the voice player needs from the running program: a window for the sound library,
// the system beep, and a way to let events run while a clip plays.
#pragma once

#include <cstdint>

class VoiceHost
{
public:
    virtual ~VoiceHost() = default;
    // The native handle of the compact window, which the sound library opens for.
    virtual int32_t soundWindowHandle() = 0;
    virtual void beep() = 0;
    // Runs pending events, then blocks for new ones for at most maxWaitMs milliseconds.
    virtual void waitForEvents(int maxWaitMs) = 0;
};
