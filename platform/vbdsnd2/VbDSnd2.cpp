// The VbDSnd2 routines on OpenAL Soft: one shared device, one buffer and one source per clip.
#include "vbdsnd2.h"

#include "WavImage.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace {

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

// Everything the library keeps between calls. The device is shared by reference count because
// the hourly chime may hold it open while another playing opens and quits the library.
class LibraryState
{
public:
    LibraryState() = default;
    LibraryState(const LibraryState &) = delete;
    LibraryState &operator=(const LibraryState &) = delete;
    ~LibraryState() { close(); }

    bool open()
    {
        if (m_references > 0) {
            ++m_references;
            return true;
        }
        std::unique_ptr<ALCdevice, DeviceCloser> device(alcOpenDevice(nullptr));
        if (!device)
            return false;
        std::unique_ptr<ALCcontext, ContextDestroyer> context(
            alcCreateContext(device.get(), nullptr));
        if (!context || alcMakeContextCurrent(context.get()) != ALC_TRUE)
            return false;
        m_device = std::move(device);
        m_context = std::move(context);
        m_references = 1;
        return true;
    }

    bool quit()
    {
        if (m_references == 0)
            return false;
        if (--m_references == 0)
            close();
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
    void close()
    {
        // Clips hold OpenAL names, which must go while their context is still current.
        m_clips.clear();
        m_context.reset();
        m_device.reset();
        m_references = 0;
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
// the handler set. The library is never unloaded (-z nodelete), so the handler stays valid.
void quietenSoundBackEnds()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    ::setenv("ALSOFT_LOGLEVEL", "0", 0);
    void *alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr)
        return;
    using SetHandler = int (*)(AlsaErrorHandler);
    const auto setHandler =
        reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler != nullptr)
        setHandler(ignoreAlsaError);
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
    return libraryState().open() ? 1 : 0;
}

int32_t dsSetGlobalFocus(int32_t /*on*/)
{
    return 1;
}

int32_t dsCreateRes(VbByteArray *resource, int16_t /*flags*/)
{
    LibraryState &state = libraryState();
    // Without a context there is nowhere to put the samples.
    if (resource == nullptr || !state.isOpen())
        return 0;
    return state.add(Clip::fromImage(*resource));
}

int32_t dsPlay(int32_t *buffer)
{
    Clip *clip = libraryState().find(buffer);
    return clip != nullptr && clip->play() ? 1 : 0;
}

int32_t dsIsPlaying(int32_t *buffer)
{
    const Clip *clip = libraryState().find(buffer);
    return clip != nullptr && clip->isPlaying() ? 1 : 0;
}

int32_t dsFree(int32_t *buffer)
{
    return libraryState().release(buffer) ? 1 : 0;
}

int32_t dsQuit(void)
{
    return libraryState().quit() ? 1 : 0;
}

} // extern "C"
