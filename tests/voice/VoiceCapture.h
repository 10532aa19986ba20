// SPDX-License-Identifier: MIT
// The voice tests' view of the real library: the wave writer's captures and the program's wait.
#pragma once

#include "support/WaveCapture.h"
#include "voice/VoiceHost.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <cstdint>

namespace VoiceCapture {

// Whether a shared library whose file name contains `file` is loaded in this process.
inline bool mapped(const char *file)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(file);
}

// The program's way of waiting for a clip: one event loop, with one timer that asks for the
// end once it is due and then at the poll interval.
class EventLoopHost final : public VoiceHost
{
public:
    int beeps = 0;
    int waits = 0;

    int32_t soundWindowHandle() override { return 0x3c00007; }
    void beep() override { ++beeps; }
    void waitForEnd(int firstCheckMs, int pollMs, const std::function<bool()> &ended) override
    {
        ++waits;
        QEventLoop loop;
        QTimer check;
        check.setSingleShot(true);
        check.setTimerType(Qt::PreciseTimer);
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (ended())
                loop.quit();
            else
                check.start(pollMs);
        });
        check.start(firstCheckMs);
        loop.exec();
    }
};

} // namespace VoiceCapture
