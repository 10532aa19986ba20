// The voice tests' view of the real library: the wave writer's captures and the program's wait.
#pragma once

#include "support/WaveCapture.h"
#include "voice/VoiceHost.h"

#include <QEventLoop>
#include <QTimer>
#include <cstdint>

namespace VoiceCapture {

// The program's way of waiting for a clip: events run, and the wait sleeps in the event loop
// up to the player's poll interval.
class EventLoopHost final : public VoiceHost
{
public:
    int beeps = 0;
    int pumps = 0;

    int32_t soundWindowHandle() override { return 0x3c00007; }
    void beep() override { ++beeps; }
    void waitForEvents(int maxWaitMs) override
    {
        ++pumps;
        QEventLoop loop;
        QTimer::singleShot(maxWaitMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

} // namespace VoiceCapture
