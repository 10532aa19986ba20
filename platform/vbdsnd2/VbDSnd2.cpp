// SPDX-License-Identifier: MIT
// The VbDSnd2 routines on OpenAL Soft: one shared device, one buffer and one source per clip.
#include "vbdsnd2.h"

#include "WavImage.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace {

// How long the device stays open after the last dsQuit. A ringing alarm quits and opens again
// every second, the chime's release follows its start by a second, and a preview is pressed
// again soon: all of them find the device open and mixing, instead of paying for the opening
// (the back end's threads, the context's voices) and waiting for its first update each time.
constexpr auto Linger = std::chrono::seconds(3);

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

// One clip copied into OpenAL. A clip whose image was refused, or that OpenAL could not take,
// is silent: it exists so that its handle behaves like any other, but never plays.
class Clip
{
public:
    Clip() = default;
    Clip(const Clip &) = delete;
    Clip &operator=(const Clip &) = delete;
    ~Clip() { release(); }

    static std::unique_ptr<Clip> fromImage(const VbByteArray &image)
    {
        auto clip = std::make_unique<Clip>();
        const std::optional<vbdsnd2::WavClip> wav =
            vbdsnd2::parseWavImage(image.data, image.length);
        if (wav && wav->sampleCount > 0)
            clip->load(*wav);
        return clip;
    }

    bool play()
    {
        if (!m_audible)
            return false;
        // Playing a clip that still plays starts it over, as a second press of the preview
        // should sound.
        alSourcePlay(m_source);
        return alGetError() == AL_NO_ERROR;
    }

    bool isPlaying() const
    {
        if (!m_audible)
            return false;
        ALint state = AL_STOPPED;
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

private:
    void load(const vbdsnd2::WavClip &wav)
    {
        if (wav.sampleCount > static_cast<std::size_t>(std::numeric_limits<ALsizei>::max()))
            return;
        alGetError();
        alGenBuffers(1, &m_buffer);
        if (alGetError() != AL_NO_ERROR)
            return;
        m_hasBuffer = true;
        // Unsigned 8-bit mono is exactly what the WAV image holds, so the bytes go in as they are.
        alBufferData(m_buffer, AL_FORMAT_MONO8, wav.samples, static_cast<ALsizei>(wav.sampleCount),
                     wav.sampleRate);
        if (alGetError() != AL_NO_ERROR)
            return;
        alGenSources(1, &m_source);
        if (alGetError() != AL_NO_ERROR)
            return;
        m_hasSource = true;
        // The voice is not placed in a scene: heard as it is, with no distance or panning.
        alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(m_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcei(m_source, AL_BUFFER, static_cast<ALint>(m_buffer));
        m_audible = alGetError() == AL_NO_ERROR;
    }

    void release()
    {
        // A buffer still attached to a source cannot be deleted, so the source goes first.
        if (m_hasSource) {
            alSourceStop(m_source);
            alDeleteSources(1, &m_source);
        }
        if (m_hasBuffer)
            alDeleteBuffers(1, &m_buffer);
        alGetError();
        m_hasSource = m_hasBuffer = m_audible = false;
    }

    ALuint m_buffer = 0;
    ALuint m_source = 0;
    bool m_hasBuffer = false;
    bool m_hasSource = false;
    bool m_audible = false;
};

// Everything the library keeps between calls. The library is open while references are held:
// the hourly chime may hold it open while another playing opens and quits it. The device
// itself stays open for a linger after the last reference has gone, and a closer thread,
// which lives only while the device is open, closes it when the linger has passed.
//
// The routines and the closer share the state under one lock; the public routines are called
// from the program's one thread.
class LibraryState
{
public:
    LibraryState() = default;
    LibraryState(const LibraryState &) = delete;
    LibraryState &operator=(const LibraryState &) = delete;
    // At exit (or when the library is unloaded): the closer ends and the device closes, so no
    // thread of ours is left running into OpenAL's own teardown.
    ~LibraryState()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_exiting = true;
        }
        m_wake.notify_all();
        if (m_closer.joinable())
            m_closer.join();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_clips.clear();
        closeDevice();
    }

    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(m_mutex); }

    bool open()
    {
        if (m_references > 0) {
            ++m_references;
            return true;
        }
        if (!m_device && !openDevice())
            return false;
        m_references = 1;
        // A closer waiting out the linger now waits until the library is quit again.
        m_wake.notify_all();
        return true;
    }

    bool quit()
    {
        if (m_references == 0)
            return false;
        if (--m_references == 0) {
            // The contract of the last dsQuit: every clip still held is released; only the
            // device and its context stay, for the linger.
            m_clips.clear();
            m_lingerUntil = std::chrono::steady_clock::now() + Linger;
            m_wake.notify_all();
        }
        return true;
    }

    bool isOpen() const { return m_references > 0; }

    int32_t add(std::unique_ptr<Clip> clip)
    {
        const int32_t handle = nextHandle();
        m_clips.emplace(handle, std::move(clip));
        return handle;
    }

    Clip *find(const int32_t *handle) const
    {
        if (handle == nullptr)
            return nullptr;
        const auto it = m_clips.find(*handle);
        return it == m_clips.end() ? nullptr : it->second.get();
    }

    bool release(const int32_t *handle)
    {
        if (handle == nullptr)
            return false;
        return m_clips.erase(*handle) > 0;
    }

private:
    bool openDevice()
    {
        // The closer of an earlier opening has closed that device and is ending, if not gone.
        if (m_closer.joinable())
            m_closer.join();
        std::unique_ptr<ALCdevice, DeviceCloser> device(alcOpenDevice(nullptr));
        if (!device)
            return false;
        std::unique_ptr<ALCcontext, ContextDestroyer> context(
            alcCreateContext(device.get(), ContextAttributes));
        if (!context || alcMakeContextCurrent(context.get()) != ALC_TRUE)
            return false;
        m_device = std::move(device);
        m_context = std::move(context);
        m_closer = std::thread([this] { closeAfterLinger(); });
        return true;
    }

    void closeDevice()
    {
        // Clips hold OpenAL names, which must go while their context is still current; by the
        // time the device closes none are left.
        m_clips.clear();
        m_context.reset();
        m_device.reset();
    }

    // The closer thread: waits while the library is open, waits out the linger once it is
    // quit, and closes the device when the linger passes without a new dsInit2.
    void closeAfterLinger()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_exiting) {
            if (m_references > 0) {
                m_wake.wait(lock);
            } else if (std::chrono::steady_clock::now() < m_lingerUntil) {
                m_wake.wait_until(lock, m_lingerUntil);
            } else {
                closeDevice();
                return;
            }
        }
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
    std::condition_variable m_wake;
    std::thread m_closer;
    bool m_exiting = false;
    std::chrono::steady_clock::time_point m_lingerUntil;
    int m_references = 0;
    std::unique_ptr<ALCdevice, DeviceCloser> m_device;
    std::unique_ptr<ALCcontext, ContextDestroyer> m_context;
    std::map<int32_t, std::unique_ptr<Clip>> m_clips;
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

void quietenSoundBackEnds()
{
    // Made before the library's state, so undone after it, when the device is closed.
    static const QuietBackEnds quiet;
}

LibraryState &libraryState()
{
    static LibraryState state;
    return state;
}

} // namespace

extern "C" {

int32_t dsInit2(int32_t /*windowHandle*/, int32_t /*flags*/)
{
    quietenSoundBackEnds();
    LibraryState &state = libraryState();
    const auto lock = state.lock();
    return state.open() ? 1 : 0;
}

int32_t dsSetGlobalFocus(int32_t /*on*/)
{
    return 1;
}

int32_t dsCreateRes(VbByteArray *resource, int16_t /*flags*/)
{
    LibraryState &state = libraryState();
    const auto lock = state.lock();
    // Without a context there is nowhere to put the samples.
    if (resource == nullptr || !state.isOpen())
        return 0;
    return state.add(Clip::fromImage(*resource));
}

int32_t dsPlay(int32_t *buffer)
{
    LibraryState &state = libraryState();
    const auto lock = state.lock();
    Clip *clip = state.find(buffer);
    return clip != nullptr && clip->play() ? 1 : 0;
}

int32_t dsIsPlaying(int32_t *buffer)
{
    LibraryState &state = libraryState();
    const auto lock = state.lock();
    const Clip *clip = state.find(buffer);
    return clip != nullptr && clip->isPlaying() ? 1 : 0;
}

int32_t dsFree(int32_t *buffer)
{
    LibraryState &state = libraryState();
    const auto lock = state.lock();
    return state.release(buffer) ? 1 : 0;
}

int32_t dsQuit(void)
{
    LibraryState &state = libraryState();
    const auto lock = state.lock();
    return state.quit() ? 1 : 0;
}

} // extern "C"
