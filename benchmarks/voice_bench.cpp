// SPDX-License-Identifier: MIT
// Measures the voice: the clock's CPU time over one PlayVoice, and how soon the clip is mixed.
//
// The clock is set up as the program sets itself up (its windows, the real sound library loaded
// from beside this executable, the running tick, the start-up greeting), then PlayVoice is
// called from the event loop. Prints one line of figures per measurement; voice_bench.py runs
// it and sums the lines up.
#include "app/ClockApp.h"
#include "core/Clock.h"
#include "core/ClockState.h"
#include "voice/SoundLibrary.h"
#include "voice/VbDSnd2Library.h"
#include "voice/VoicePlayer.h"
#include "windows/DesktopWindows.h"

#include <AL/al.h>
#include <AL/alext.h>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace {

using SteadyClock = std::chrono::steady_clock;

double msSince(SteadyClock::time_point start, SteadyClock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double cpuMs(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The real library, with the moments of its calls noted. When asked, dsPlay also watches the
// playing source until OpenAL's mixer has taken its first samples; that watching spins, so it
// is never on while CPU time is measured.
class TimedLibrary final : public SoundLibrary
{
public:
    explicit TimedLibrary(SoundLibrary &inner) : m_inner(inner) {}

    bool watchFirstMix = false;
    SteadyClock::time_point initDone, createDone, playDone, firstMix;
    double deviceLatencyMs = -1.0;
    bool mixed = false;

    int32_t dsInit2(int32_t windowHandle, int32_t flags) override
    {
        const int32_t result = m_inner.dsInit2(windowHandle, flags);
        initDone = SteadyClock::now();
        return result;
    }
    void dsSetGlobalFocus(int32_t on) override { m_inner.dsSetGlobalFocus(on); }
    int32_t dsCreateRes(SoundResource &resource, int16_t flags) override
    {
        const int32_t result = m_inner.dsCreateRes(resource, flags);
        createDone = SteadyClock::now();
        return result;
    }
    void dsPlay(int32_t &buffer) override
    {
        m_inner.dsPlay(buffer);
        playDone = SteadyClock::now();
        mixed = false;
        if (watchFirstMix)
            watch();
    }
    int32_t dsIsPlaying(int32_t &buffer) override { return m_inner.dsIsPlaying(buffer); }
    void dsFree(int32_t &buffer) override { m_inner.dsFree(buffer); }
    void dsQuit() override { m_inner.dsQuit(); }

private:
    // The library's context is the current one, and its clip's source the one playing in it.
    void watch()
    {
        ALuint source = 0;
        for (ALuint id = 1; id < 256 && source == 0; ++id) {
            ALint state = 0;
            if (alIsSource(id) && (alGetSourcei(id, AL_SOURCE_STATE, &state), state == AL_PLAYING))
                source = id;
        }
        if (source == 0)
            return;
        auto getI64 = reinterpret_cast<LPALGETSOURCEI64VSOFT>(
            alIsExtensionPresent("AL_SOFT_source_latency") ? alGetProcAddress("alGetSourcei64vSOFT")
                                                           : nullptr);
        const auto deadline = SteadyClock::now() + std::chrono::seconds(2);
        while (SteadyClock::now() < deadline) {
            ALint offset = 0;
            alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
            if (offset > 0) {
                firstMix = SteadyClock::now();
                mixed = true;
                if (getI64) {
                    ALint64SOFT values[2] = {0, 0};
                    getI64(source, AL_SAMPLE_OFFSET_LATENCY_SOFT, values);
                    deviceLatencyMs = static_cast<double>(values[1]) / 1e6;
                }
                return;
            }
        }
    }

    SoundLibrary &m_inner;
};

void measure(VoicePlayer &voice, TimedLibrary &library, int playings, double clipMs)
{
    std::printf("clip_ms %.1f\n", clipMs);

    // The clock's own cost over the length of a clip, for comparison.
    for (int i = 0; i < playings; ++i) {
        const double process0 = cpuMs(RUSAGE_SELF);
        const auto wall0 = SteadyClock::now();
        runEvents(static_cast<int>(std::lround(clipMs)));
        std::printf("idle wall_ms %.1f process_cpu_ms %.2f\n", msSince(wall0, SteadyClock::now()),
                    cpuMs(RUSAGE_SELF) - process0);
        runEvents(100);
    }

    for (int i = 0; i < playings; ++i) {
        const double process0 = cpuMs(RUSAGE_SELF);
        const double thread0 = cpuMs(RUSAGE_THREAD);
        const auto wall0 = SteadyClock::now();
        voice.PlayVoice();
        const auto wall1 = SteadyClock::now();
        std::printf("cpu wall_ms %.1f process_cpu_ms %.2f main_thread_cpu_ms %.2f\n",
                    msSince(wall0, wall1), cpuMs(RUSAGE_SELF) - process0,
                    cpuMs(RUSAGE_THREAD) - thread0);
        runEvents(200);
    }

    library.watchFirstMix = true;
    for (int i = 0; i < playings; ++i) {
        const auto call = SteadyClock::now();
        voice.PlayVoice();
        if (!library.mixed) {
            std::printf("latency none\n");
            continue;
        }
        std::printf("latency init_ms %.2f create_ms %.2f play_ms %.2f first_mix_ms %.2f "
                    "device_latency_ms %.2f\n",
                    msSince(call, library.initDone), msSince(call, library.createDone),
                    msSince(call, library.playDone), msSince(call, library.firstMix),
                    library.deviceLatencyMs);
        runEvents(200);
    }
    library.watchFirstMix = false;
}

} // namespace

int main(int argc, char *argv[])
{
    int playings = 10;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--playings") != 0)
            continue;
        // A mistyped count is said, not read as 0 playings, which would measure nothing.
        char *end = nullptr;
        const long count = std::strtol(argv[i + 1], &end, 10);
        if (end == argv[i + 1] || *end != '\0' || count < 1 || count > 100000) {
            std::fprintf(stderr, "--playings takes a count from 1 to 100000\n");
            return 2;
        }
        playings = static_cast<int>(count);
    }

    QApplication app(argc, argv);
    SystemClock clock(&app);
    VbDSnd2Library soundLibrary(QCoreApplication::applicationDirPath());
    if (!soundLibrary.isLoaded()) {
        std::fprintf(stderr, "no %s beside the bench\n", VbDSnd2Library::FileName);
        return 1;
    }
    TimedLibrary timed(soundLibrary);
    DesktopWindows windows(&app);
    VoicePlayer voice(timed, windows, clock);
    ClockApp clockApp(clock, windows, voice, &app);
    windows.attach(clockApp);

    // Settings from the current directory (none: the defaults, the first voice), windows shown,
    // the tick running and the greeting played, which also warms OpenAL up.
    clockApp.StartClock();
    if (clockState().VoiceIndex != 0) {
        std::fprintf(stderr, "the bench plays MIPO01: run it where zozeduv.ini chooses voice 0\n");
        return 1;
    }
    const double clipMs = 8256.0 / 11025.0 * 1000.0;
    QTimer::singleShot(0, &app, [&] {
        measure(voice, timed, playings, clipMs);
        std::fflush(stdout);
        app.exit(0);
    });
    return app.exec();
}
