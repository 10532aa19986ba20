// Run-time binding of the sound library through dlopen, so a missing file only costs the sound.
#include "VbDSnd2Library.h"

#include "platform/vbdsnd2/vbdsnd2.h"

#include <QDir>
#include <QFile>
#include <dlfcn.h>

namespace {

struct DlCloser
{
    void operator()(void *handle) const
    {
        if (handle)
            ::dlclose(handle);
    }
};

} // namespace

struct VbDSnd2Library::Routines
{
    std::unique_ptr<void, DlCloser> handle;
    decltype(&::dsInit2) init2 = nullptr;
    decltype(&::dsSetGlobalFocus) setGlobalFocus = nullptr;
    decltype(&::dsCreateRes) createRes = nullptr;
    decltype(&::dsPlay) play = nullptr;
    decltype(&::dsIsPlaying) isPlaying = nullptr;
    decltype(&::dsFree) free = nullptr;
    decltype(&::dsQuit) quit = nullptr;
};

namespace {

template <typename F> bool resolve(void *handle, const char *name, F &out)
{
    out = reinterpret_cast<F>(::dlsym(handle, name));
    return out != nullptr;
}

} // namespace

VbDSnd2Library::VbDSnd2Library(const QString &directory)
{
    const QString path = QDir(directory).absoluteFilePath(QString::fromLatin1(FileName));
    std::unique_ptr<void, DlCloser> handle(
        ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL));
    if (!handle)
        return;
    auto routines = std::make_unique<Routines>();
    void *h = handle.get();
    const bool complete =
        resolve(h, "dsInit2", routines->init2) &&
        resolve(h, "dsSetGlobalFocus", routines->setGlobalFocus) &&
        resolve(h, "dsCreateRes", routines->createRes) && resolve(h, "dsPlay", routines->play) &&
        resolve(h, "dsIsPlaying", routines->isPlaying) && resolve(h, "dsFree", routines->free) &&
        resolve(h, "dsQuit", routines->quit);
    if (!complete)
        return;
    routines->handle = std::move(handle);
    m_routines = std::move(routines);
}

VbDSnd2Library::~VbDSnd2Library() = default;

bool VbDSnd2Library::isLoaded() const
{
    return m_routines != nullptr;
}

int32_t VbDSnd2Library::dsInit2(int32_t windowHandle, int32_t flags)
{
    return m_routines ? m_routines->init2(windowHandle, flags) : 0;
}

void VbDSnd2Library::dsSetGlobalFocus(int32_t on)
{
    if (m_routines)
        m_routines->setGlobalFocus(on);
}

int32_t VbDSnd2Library::dsCreateRes(SoundResource &resource, int16_t flags)
{
    if (!m_routines)
        return 0;
    VbByteArray bytes{resource.data, resource.length};
    return m_routines->createRes(&bytes, flags);
}

void VbDSnd2Library::dsPlay(int32_t &buffer)
{
    if (m_routines)
        m_routines->play(&buffer);
}

int32_t VbDSnd2Library::dsIsPlaying(int32_t &buffer)
{
    return m_routines ? m_routines->isPlaying(&buffer) : 0;
}

void VbDSnd2Library::dsFree(int32_t &buffer)
{
    if (m_routines)
        m_routines->free(&buffer);
}

void VbDSnd2Library::dsQuit()
{
    if (m_routines)
        m_routines->quit();
}
