// SPDX-License-Identifier: MIT
// Run-time binding of the sound library through dlopen, so a missing file only costs the sound.
#include "VbDSnd2Library.h"

#include "platform/vbdsnd2/vbdsnd2.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <dlfcn.h>
#include <malloc.h>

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

template <typename F> bool resolve(void *handle, const char *name, F &out, QString &missing)
{
    out = reinterpret_cast<F>(::dlsym(handle, name));
    if (out == nullptr && missing.isEmpty())
        missing = QString::fromLatin1(name);
    return out != nullptr;
}

} // namespace

VbDSnd2Library::VbDSnd2Library(const QString &directory, QObject *parent, int unloadAfterMs)
    : QObject(parent), m_path(QDir(directory).absoluteFilePath(QString::fromLatin1(FileName))),
      m_unloadTimer(new QTimer(this))
{
    m_unloadTimer->setSingleShot(true);
    m_unloadTimer->setInterval(unloadAfterMs);
    connect(m_unloadTimer, &QTimer::timeout, this, &VbDSnd2Library::unloadIfIdle);
}

void VbDSnd2Library::unloadIfIdle()
{
    if (m_held > 0 || !m_routines)
        return;
    // The library closes its device as it is unloaded. Between the hourly chimes the clock
    // would otherwise keep OpenAL, its back ends and what they allocated, for nothing.
    m_routines.reset();
    m_tried = false;
    ::malloc_trim(0);
}

void VbDSnd2Library::load() const
{
    // Loaded at the first playing, not at start-up: the library and OpenAL's with it take a
    // few milliseconds to load that the first window need not wait for.
    if (m_tried)
        return;
    m_tried = true;
    const QString &path = m_path;
    std::unique_ptr<void, DlCloser> handle(
        ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL));
    if (!handle) {
        m_unavailable = QStringLiteral("the sound library cannot be loaded (%1)")
                            .arg(QString::fromLocal8Bit(::dlerror()));
        return;
    }
    auto routines = std::make_unique<Routines>();
    void *h = handle.get();
    QString missing;
    const bool complete = resolve(h, "dsInit2", routines->init2, missing) &&
                          resolve(h, "dsSetGlobalFocus", routines->setGlobalFocus, missing) &&
                          resolve(h, "dsCreateRes", routines->createRes, missing) &&
                          resolve(h, "dsPlay", routines->play, missing) &&
                          resolve(h, "dsIsPlaying", routines->isPlaying, missing) &&
                          resolve(h, "dsFree", routines->free, missing) &&
                          resolve(h, "dsQuit", routines->quit, missing);
    if (!complete) {
        m_unavailable = QStringLiteral("the sound library %1 lacks %2").arg(path, missing);
        return;
    }
    routines->handle = std::move(handle);
    m_routines = std::move(routines);
}

VbDSnd2Library::~VbDSnd2Library() = default;

bool VbDSnd2Library::isLoaded() const
{
    load();
    if (m_routines && m_held == 0)
        m_unloadTimer->start();
    return m_routines != nullptr;
}

int32_t VbDSnd2Library::dsInit2(int32_t windowHandle, int32_t flags)
{
    load();
    const int32_t opened = m_routines ? m_routines->init2(windowHandle, flags) : 0;
    if (opened != 0) {
        ++m_held;
        m_unloadTimer->stop();
    } else if (m_routines && m_held == 0) {
        m_unloadTimer->start(); // loaded, but no device: nothing will quit it
    }
    // Said once: the greeting, every alarm second and every chime would otherwise repeat it.
    if (opened == 0 && !m_saidNoSound) {
        m_saidNoSound = true;
        const QString why =
            m_routines ? QStringLiteral("no sound device can be opened") : m_unavailable;
        std::fprintf(stderr, "zozeduv: %s; the voice falls back to the beep.\n", qPrintable(why));
    }
    return opened;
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
    if (!m_routines)
        return;
    m_routines->quit();
    if (m_held <= 0)
        return;
    --m_held;
    if (m_held == 0)
        m_unloadTimer->start();
}
