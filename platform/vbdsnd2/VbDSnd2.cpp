// SPDX-License-Identifier: MIT
// The VbDSnd2 routines on OpenAL Soft: one shared device worked by a thread of the library's own,
// a source per clip, a buffer per distinct clip.
#include "vbdsnd2.h"

#include "WavImage.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

// How long the device stays open after the last dsQuit. A ringing alarm quits and opens again
// every second, the chime's release follows its start by a second, and a preview is pressed
// again soon: all of them find the device open and mixing, instead of paying for the opening
// (the back end's threads, the context's voices) and waiting for its first update each time.
constexpr auto Linger = std::chrono::seconds(3);

// OpenAL is worked by one device thread of the library's own, never by the caller's thread: a
// sound output that stops taking sound (a sound server that hangs, a pipe nobody reads) leaves
// OpenAL's mixer in a write that does not return, and closing that device then waits for the
// mixer while holding the lock that every other OpenAL call takes. The caller, the program's one
// thread, waits for the device thread only this long; a call it has not answered by then is
// given up, and until the device thread is free again the library has no device to offer, so
// each dsInit2 gives 0 (the program beeps instead) and the program's clock runs on.
constexpr auto OpenWait = std::chrono::milliseconds(1000);
constexpr auto CallWait = std::chrono::milliseconds(500);
// A closing is done on a thread of its own, which the device thread waits for this long before
// it leaves the closing to itself.
constexpr auto CloseWait = std::chrono::milliseconds(1000);
// A clip that has played its length is asked at this interval whether it still plays, until
// OpenAL's mixer has seen it end; the callers' dsIsPlaying reads the answer.
constexpr auto EndPoll = std::chrono::milliseconds(2);
// A clip still playing this long after its length shows an output that no longer takes sound:
// the mixer stopped, so the clip never ends. It is reported ended and the device is given up.
constexpr auto StallGrace = std::chrono::milliseconds(1000);

// The clips are mono at 11025 samples per second, and at most a few play at once. A
// configured frequency still wins, and OpenAL treats the rest as hints: the shorter mixing
// period asked for here lets a started clip reach the device within a few milliseconds where
// OpenAL honours it, and otherwise the configured period stands.
//
// The clips peak at 1 dB below full scale, so the output limiter, which OpenAL otherwise runs
// over every mixed sample (a third of the mixer's work while an alarm rings), is left out; where
// two clips overlap, their sum is clipped at full scale instead. No head-related filtering
// either (the clips are speech from no particular direction), and no effect sends.
constexpr ALCint ClipRate = 11025;
constexpr ALCint MixesPerSecond = 250;
// clang-format off
constexpr ALCint ContextAttributes[] = {
    ALC_FREQUENCY, ClipRate,
    ALC_REFRESH, MixesPerSecond,
    ALC_MONO_SOURCES, 4,
    ALC_STEREO_SOURCES, 0,
    ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE,
    ALC_HRTF_SOFT, ALC_FALSE,
    ALC_MAX_AUXILIARY_SENDS, 0,
    0};
// clang-format on

struct DeviceCloser
{
    void operator()(ALCdevice *device) const { alcCloseDevice(device); }
};

struct ContextDestroyer
{
    void operator()(ALCcontext *context) const
    {
        // OpenAL refuses to destroy the current context.
        if (alcGetCurrentContext() == context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
};

using DevicePtr = std::unique_ptr<ALCdevice, DeviceCloser>;
using ContextPtr = std::unique_ptr<ALCcontext, ContextDestroyer>;

// A clip's samples as the caller's image held them, copied so that the image may go at once.
struct Samples
{
    std::vector<unsigned char> bytes; // unsigned 8-bit mono
    int32_t rate = 0;
};

// The samples of an image the library accepts; null for a damaged or unsupported one.
std::shared_ptr<const Samples> samplesOf(const VbByteArray &image)
{
    const std::optional<vbdsnd2::WavClip> wav = vbdsnd2::parseWavImage(image.data, image.length);
    if (!wav || wav->sampleCount == 0 ||
        wav->sampleCount > static_cast<std::size_t>(std::numeric_limits<ALsizei>::max()))
        return nullptr;
    auto samples = std::make_shared<Samples>();
    samples->bytes.assign(wav->samples, wav->samples + wav->sampleCount);
    samples->rate = wav->sampleRate;
    return samples;
}

// What OpenAL keeps of the clips between playings, while the device is open: one buffer per
// distinct clip, found again by its samples, and the sources of released clips, for the next.
// A ringing alarm makes a clip of the same bytes every second; it then costs a look-up instead
// of a buffer filled and freed, and a source made and deleted. Used on the device thread only,
// and given up with the device (OpenAL's names belong to it).
class SoundCache
{
public:
    SoundCache() = default;
    SoundCache(const SoundCache &) = delete;
    SoundCache &operator=(const SoundCache &) = delete;
    ~SoundCache()
    {
        for (const ALuint source : m_sources)
            alDeleteSources(1, &source);
        for (const Cached &cached : m_buffers)
            alDeleteBuffers(1, &cached.buffer);
        alGetError();
    }

    // The buffer holding these samples, filled at the first request; false when OpenAL
    // could not make it.
    bool buffer(const std::shared_ptr<const Samples> &samples, ALuint &buffer)
    {
        for (const Cached &cached : m_buffers) {
            if (cached.samples->rate == samples->rate && cached.samples->bytes == samples->bytes) {
                buffer = cached.buffer;
                return true;
            }
        }
        alGetError();
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR)
            return false;
        // Unsigned 8-bit mono is exactly what the WAV image holds, so the bytes go in as they are.
        alBufferData(buffer, AL_FORMAT_MONO8, samples->bytes.data(),
                     static_cast<ALsizei>(samples->bytes.size()), samples->rate);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &buffer);
            alGetError();
            return false;
        }
        m_buffers.push_back({samples, buffer});
        return true;
    }

    bool source(ALuint &source)
    {
        if (!m_sources.empty()) {
            source = m_sources.back();
            m_sources.pop_back();
            return true;
        }
        alGetError();
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR)
            return false;
        // The voice is not placed in a scene: heard as it is, with no distance or panning.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        return true;
    }

    // A released clip's source, stopped and without its buffer, kept for the next clip.
    void giveBack(ALuint source)
    {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        alGetError();
        m_sources.push_back(source);
    }

private:
    struct Cached
    {
        std::shared_ptr<const Samples> samples;
        ALuint buffer;
    };
    std::vector<Cached> m_buffers;
    std::vector<ALuint> m_sources;
};

// One clip in OpenAL: a source playing the buffer of its samples. A clip whose image was
// refused, or that OpenAL could not take, is silent: it exists so that its handle behaves like
// any other, but never plays. Used on the device thread only, and gone before its cache.
class Clip
{
public:
    explicit Clip(SoundCache *cache) : m_cache(cache) {}
    Clip(const Clip &) = delete;
    Clip &operator=(const Clip &) = delete;
    ~Clip()
    {
        if (m_hasSource)
            m_cache->giveBack(m_source);
    }

    void load(const std::shared_ptr<const Samples> &samples)
    {
        ALuint buffer = 0;
        if (!m_cache->buffer(samples, buffer) || !m_cache->source(m_source))
            return;
        m_hasSource = true;
        alSourcei(m_source, AL_BUFFER, static_cast<ALint>(buffer));
        m_audible = alGetError() == AL_NO_ERROR;
        m_length = std::chrono::duration_cast<SteadyClock::duration>(
            std::chrono::duration<double>(double(samples->bytes.size()) / samples->rate));
    }

    SteadyClock::duration length() const { return m_length; }

    bool play()
    {
        if (!m_audible)
            return false;
        // Playing a clip that still plays starts it over, as a second press of the preview
        // should sound.
        alSourcePlay(m_source);
        if (alGetError() != AL_NO_ERROR)
            return false;
        m_startedAt = SteadyClock::now();
        return true;
    }

    // Whether the clip still plays; `stalled` when it plays on past its end (see StallGrace).
    bool isPlaying(bool &stalled) const
    {
        stalled = false;
        if (!m_audible)
            return false;
        ALint state = AL_STOPPED;
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING)
            return false;
        stalled = SteadyClock::now() > m_startedAt + m_length + StallGrace;
        return !stalled;
    }

private:
    SoundCache *m_cache;
    ALuint m_source = 0;
    bool m_hasSource = false;
    bool m_audible = false;
    SteadyClock::duration m_length{};
    SteadyClock::time_point m_startedAt;
};

using Clips = std::map<int32_t, std::unique_ptr<Clip>>;

// Makes this library's file stay loaded until the process ends. A thread left in OpenAL (a
// closing that does not return) still runs the library's code when it comes back, so the file
// must not be unmapped under it when the program lets the library go.
void pinLibrary()
{
    static std::atomic<bool> pinned{false};
    if (pinned.exchange(true))
        return;
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&dsInit2), &info) != 0 && info.dli_fname != nullptr)
        ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE); // never closed
}

// Everything the library keeps between calls. The library is open while references are held:
// the hourly chime may hold it open while another playing opens and quits it. The device
// itself stays open for a linger after the last reference has gone.
//
// The device thread lives while the device is open and does all of OpenAL's work: it runs each
// routine's call, one at a time, and closes the device when the linger has passed. The routines
// (called from the program's one thread) and the device thread share the first fields under one
// lock, which is never held during a call into OpenAL; the fields from m_device on belong to
// the device thread.
class LibraryState
{
public:
    LibraryState() = default;
    LibraryState(const LibraryState &) = delete;
    LibraryState &operator=(const LibraryState &) = delete;

    int32_t open()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!available(lock))
            return 0;
        if (m_references > 0) {
            ++m_references;
            return 1;
        }
        const int32_t opened = call(lock, OpenWait, [this] { return ensureDevice() ? 1 : 0; });
        // A device thread waiting out the linger finds the reference when its wait ends, and
        // then waits until the library is quit again; it need not be woken for it.
        if (opened != 0)
            m_references = 1;
        return opened;
    }

    int32_t quit()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_references == 0)
            return 0;
        if (--m_references == 0) {
            // The contract of the last dsQuit: every clip still held is released; only the
            // device and its context stay, for the linger.
            m_clearClips = true;
            m_lingerUntil = SteadyClock::now() + Linger;
            m_wake.notify_all();
        }
        return 1;
    }

    int32_t create(const std::shared_ptr<const Samples> &samples)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Without a context there is nowhere to put the samples.
        if (!available(lock) || m_references == 0)
            return 0;
        return call(lock, CallWait, [this, samples] {
            auto clip = std::make_unique<Clip>(m_cache.get());
            if (samples && m_device)
                clip->load(samples);
            const int32_t handle = nextHandle();
            m_clips.emplace(handle, std::move(clip));
            return handle;
        });
    }

    int32_t play(const int32_t *handle)
    {
        if (handle == nullptr)
            return 0;
        const int32_t value = *handle;
        return onClip(handle, [this, value](Clip &clip) {
            if (!clip.play())
                return 0;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_playing[value] = SteadyClock::now() + clip.length();
            return 1;
        });
    }

    // Answered without the device thread: it watches the playing clips itself, so that the
    // caller's polling for a clip's end costs no round trip.
    int32_t isPlaying(const int32_t *handle)
    {
        if (handle == nullptr)
            return 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!available(lock) || m_references == 0)
            return 0;
        return m_playing.count(*handle) != 0 ? 1 : 0;
    }

    int32_t release(const int32_t *handle)
    {
        if (handle == nullptr)
            return 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!available(lock) || m_references == 0)
            return 0;
        const int32_t value = *handle;
        return call(lock, CallWait, [this, value] {
            const int32_t released = m_clips.erase(value) > 0 ? 1 : 0;
            std::lock_guard<std::mutex> guard(m_mutex);
            m_playing.erase(value);
            return released;
        });
    }

    // At exit, or when the library is unloaded: the device thread closes the device and ends.
    // Gives true when nothing of the library's runs any more, so that its state may go.
    bool shutdown()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_exiting = true;
        m_wake.notify_all();
        const bool ended = m_answer.wait_until(lock, SteadyClock::now() + CloseWait + CallWait,
                                               [this] { return !m_threadRunning; });
        const bool clean = ended && m_stuckClosings == 0;
        lock.unlock();
        if (ended) {
            if (m_thread.joinable())
                m_thread.join();
        } else {
            m_thread.detach(); // left in OpenAL; the process ends or the library stays loaded
        }
        return clean;
    }

private:
    // Whether the device thread is free to take a call: not still busy with one given up, and
    // no closing of a device left running. Until then the library has no device to offer.
    bool available(const std::unique_lock<std::mutex> &) const
    {
        return !m_late && m_stuckClosings == 0 && !m_exiting;
    }

    template <typename Action> int32_t onClip(const int32_t *handle, Action action)
    {
        if (handle == nullptr)
            return 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        // The last dsQuit released every clip, so no handle reaches one while the library is
        // closed.
        if (!available(lock) || m_references == 0)
            return 0;
        const int32_t value = *handle;
        return call(lock, CallWait, [this, value, action] {
            const auto it = m_clips.find(value);
            return it == m_clips.end() ? 0 : action(*it->second);
        });
    }

    // Has the device thread run `job` and gives its result, or 0 when it did not answer within
    // `wait`; the call is then given up, and the library unavailable until it has been run.
    int32_t call(std::unique_lock<std::mutex> &lock, SteadyClock::duration wait,
                 std::function<int32_t()> job)
    {
        if (!startThread())
            return 0;
        m_job = std::move(job);
        const uint64_t ticket = ++m_posted;
        m_wake.notify_all();
        if (m_answer.wait_until(lock, SteadyClock::now() + wait,
                                [this, ticket] { return m_answered == ticket; }))
            return m_result;
        m_late = true;
        lock.unlock();
        pinLibrary();
        lock.lock();
        return 0;
    }

    bool startThread()
    {
        if (m_threadRunning)
            return true;
        // A device thread that has said it ends has nothing left to do but return.
        if (m_thread.joinable())
            m_thread.join();
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            return false;
        }
        m_threadRunning = true;
        return true;
    }

    // The device thread: releases the clips after the last dsQuit, runs the routines' calls,
    // closes the device once the linger has passed without a new dsInit2 (or the device was
    // given up, or the library goes), and ends when the device is closed and nothing holds it.
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (m_clearClips) {
                m_clearClips = false;
                m_playing.clear();
                Clips clips = std::move(m_clips);
                m_clips.clear();
                lock.unlock();
                clips.clear();
                lock.lock();
                continue;
            }
            if (m_answered != m_posted) {
                const std::function<int32_t()> job = std::move(m_job);
                const uint64_t ticket = m_posted;
                lock.unlock();
                const int32_t result = job();
                lock.lock();
                m_result = result;
                m_answered = ticket;
                m_late = false;
                m_answer.notify_all();
                continue;
            }
            const bool lingered = m_references == 0 && SteadyClock::now() >= m_lingerUntil;
            if (!m_playing.empty() && SteadyClock::now() >= earliestEnd()) {
                lock.unlock();
                watchEnds();
                lock.lock();
                continue;
            }
            if (m_device && (m_exiting || m_giveUp || lingered)) {
                lock.unlock();
                closeDevice();
                lock.lock();
                continue;
            }
            if (!m_device && (m_references == 0 || m_exiting)) {
                m_threadRunning = false;
                m_answer.notify_all();
                return;
            }
            SteadyClock::time_point until = SteadyClock::time_point::max();
            if (!m_playing.empty())
                until = earliestEnd();
            if (m_references == 0 && m_device)
                until = std::min(until, m_lingerUntil);
            if (until == SteadyClock::time_point::max())
                m_wake.wait(lock);
            else
                m_wake.wait_until(lock, until);
        }
    }

    // Under the lock: when the next playing clip is due to be asked whether it still plays.
    SteadyClock::time_point earliestEnd() const
    {
        SteadyClock::time_point earliest = SteadyClock::time_point::max();
        for (const auto &[handle, due] : m_playing)
            earliest = std::min(earliest, due);
        return earliest;
    }

    // On the device thread: asks the clips that have played their length whether OpenAL still
    // plays them; an ended one is no longer playing for dsIsPlaying, one that does not end gives
    // the device up, and the others are asked again a poll later.
    void watchEnds()
    {
        std::vector<int32_t> due;
        const SteadyClock::time_point now = SteadyClock::now();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const auto &[handle, end] : m_playing)
                if (end <= now)
                    due.push_back(handle);
        }
        std::vector<int32_t> ended;
        for (const int32_t handle : due) {
            const auto it = m_clips.find(handle);
            bool stalled = false;
            if (it == m_clips.end() || !it->second->isPlaying(stalled))
                ended.push_back(handle);
            if (stalled)
                m_giveUp = true;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const int32_t handle : due) {
            const auto it = m_playing.find(handle);
            if (it == m_playing.end())
                continue;
            if (std::find(ended.begin(), ended.end(), handle) != ended.end())
                m_playing.erase(it);
            else
                it->second = now + EndPoll;
        }
    }

    // On the device thread: the device open and taking sound, opened anew when its output went
    // away (a server that quit, a pipe closed by its reader) or was given up. It lingers from now
    // on, so that it stays open until the caller has taken its reference.
    bool ensureDevice()
    {
        if (m_device && (m_giveUp || !connected()))
            closeDevice();
        if (!m_device) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stuckClosings > 0)
                    return false;
            }
            if (!openDevice())
                return false;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lingerUntil = SteadyClock::now() + Linger;
        return true;
    }

    bool connected() const
    {
        ALCint connected = ALC_TRUE;
        if (m_canTellDisconnect)
            alcGetIntegerv(m_device.get(), ALC_CONNECTED, 1, &connected);
        return connected != ALC_FALSE;
    }

    bool openDevice()
    {
        DevicePtr device(alcOpenDevice(nullptr));
        if (!device)
            return false;
        ContextPtr context(alcCreateContext(device.get(), ContextAttributes));
        if (!context || alcMakeContextCurrent(context.get()) != ALC_TRUE)
            return false;
        m_canTellDisconnect =
            alcIsExtensionPresent(device.get(), "ALC_EXT_disconnect") != ALC_FALSE;
        m_device = std::move(device);
        m_context = std::move(context);
        m_cache = std::make_unique<SoundCache>();
        return true;
    }

    // On the device thread: closes the device on a thread of its own and waits for it, so that
    // a closing which does not return leaves the device thread free; the library then has no
    // device to offer until that closing has come back.
    void closeDevice()
    {
        struct Closing
        {
            Clips clips;
            std::unique_ptr<SoundCache> cache;
            ContextPtr context;
            DevicePtr device;
            bool done = false;
            bool abandoned = false;
        };
        auto closing = std::make_shared<Closing>();
        // Clips hold OpenAL names, which must go while their context is still current.
        closing->clips = std::move(m_clips);
        m_clips.clear();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_playing.clear();
        }
        closing->cache = std::move(m_cache);
        closing->context = std::move(m_context);
        closing->device = std::move(m_device);
        m_giveUp = false;
        const auto close = [this, closing] {
            closing->clips.clear();
            closing->cache.reset();
            closing->context.reset();
            closing->device.reset();
            std::lock_guard<std::mutex> lock(m_mutex);
            closing->done = true;
            if (closing->abandoned)
                --m_stuckClosings;
            m_answer.notify_all();
        };
        std::thread closer;
        try {
            closer = std::thread(close);
        } catch (const std::system_error &) {
            close();
            return;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_answer.wait_until(lock, SteadyClock::now() + CloseWait,
                                [&closing] { return closing->done; })) {
            lock.unlock();
            closer.join();
            return;
        }
        closing->abandoned = true;
        ++m_stuckClosings;
        // While the library is being unloaded the loader's lock is held, and it is too late.
        const bool exiting = m_exiting;
        lock.unlock();
        closer.detach();
        if (!exiting)
            pinLibrary();
    }

    int32_t nextHandle()
    {
        // Handles count on across closes so that one kept from an earlier opening can never
        // reach a clip made later; only after two billion clips does the count wrap round.
        do {
            m_lastHandle =
                m_lastHandle == std::numeric_limits<int32_t>::max() ? 1 : m_lastHandle + 1;
        } while (m_clips.count(m_lastHandle) != 0);
        return m_lastHandle;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;   // to the device thread
    std::condition_variable m_answer; // from it, and from closings
    std::thread m_thread;
    bool m_threadRunning = false;
    bool m_exiting = false;
    int m_references = 0;
    SteadyClock::time_point m_lingerUntil;
    bool m_clearClips = false;
    std::map<int32_t, SteadyClock::time_point> m_playing; // clip handle: when to ask again
    std::function<int32_t()> m_job;
    uint64_t m_posted = 0;
    uint64_t m_answered = 0;
    int32_t m_result = 0;
    bool m_late = false;
    int m_stuckClosings = 0;
    DevicePtr m_device;
    ContextPtr m_context;
    std::unique_ptr<SoundCache> m_cache; // while the device is open
    bool m_canTellDisconnect = false;
    bool m_giveUp = false;
    Clips m_clips;
    int32_t m_lastHandle = 0;
};

// ALSA's error callback (snd_lib_error_handler_t), spelled out so that the library needs no
// ALSA headers: OpenAL Soft loads ALSA itself, at run time, when it has no sound server.
using AlsaErrorHandler = void (*)(const char *file, int line, const char *function, int err,
                                  const char *format, ...);

void ignoreAlsaError(const char *, int, const char *, int, const char *, ...) {}

// With no sound server OpenAL Soft tries ALSA, and both print every failure on stderr (nine
// lines on a machine without a sound card) although the caller copes: it beeps instead, and says
// so once. OpenAL reads its log level at its first call, so this runs before that; a level the
// user set is kept. ALSA is loaded here first, so OpenAL later gets this same copy of it, with
// the handler set. The handler is code of this library, so ALSA gets its own back before the
// library is unloaded.
class QuietBackEnds
{
public:
    QuietBackEnds()
    {
        ::setenv("ALSOFT_LOGLEVEL", "0", 0);
        m_alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (m_alsa == nullptr)
            return;
        m_setHandler = reinterpret_cast<SetHandler>(::dlsym(m_alsa, "snd_lib_error_set_handler"));
        if (m_setHandler != nullptr)
            m_setHandler(ignoreAlsaError);
    }
    ~QuietBackEnds()
    {
        if (m_setHandler != nullptr)
            m_setHandler(nullptr); // ALSA's own handler
        if (m_alsa != nullptr)
            ::dlclose(m_alsa);
    }
    QuietBackEnds(const QuietBackEnds &) = delete;
    QuietBackEnds &operator=(const QuietBackEnds &) = delete;

private:
    using SetHandler = int (*)(AlsaErrorHandler);
    void *m_alsa = nullptr;
    SetHandler m_setHandler = nullptr;
};

// At exit, or when the library is unloaded: ends the device thread, and lets the state go when
// nothing of the library's runs any more.
class LibraryEnd
{
public:
    explicit LibraryEnd(LibraryState *state) : m_state(state) {}
    LibraryEnd(const LibraryEnd &) = delete;
    LibraryEnd &operator=(const LibraryEnd &) = delete;
    ~LibraryEnd()
    {
        if (m_state->shutdown())
            delete m_state;
    }

private:
    LibraryState *m_state;
};

LibraryState &libraryState()
{
    // Made before the library's state, so undone after it, when the device is closed.
    static const QuietBackEnds quiet;
    // Not a static object itself: a closing left to itself may still use it at exit.
    static LibraryState *const state = new LibraryState;
    static const LibraryEnd end(state);
    return *state;
}

} // namespace

extern "C" {

int32_t dsInit2(int32_t /*windowHandle*/, int32_t /*flags*/)
{
    return libraryState().open();
}

int32_t dsSetGlobalFocus(int32_t /*on*/)
{
    return 1;
}

int32_t dsCreateRes(VbByteArray *resource, int16_t /*flags*/)
{
    if (resource == nullptr)
        return 0;
    return libraryState().create(samplesOf(*resource));
}

int32_t dsPlay(int32_t *buffer)
{
    return libraryState().play(buffer);
}

int32_t dsIsPlaying(int32_t *buffer)
{
    return libraryState().isPlaying(buffer);
}

int32_t dsFree(int32_t *buffer)
{
    return libraryState().release(buffer);
}

int32_t dsQuit(void)
{
    return libraryState().quit();
}

} // extern "C"
