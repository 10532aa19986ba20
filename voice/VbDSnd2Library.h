// SPDX-License-Identifier: MIT
// Binds the sound library file libVbDSnd2.so, loaded at run time from the program's directory.
#pragma once

#include "SoundLibrary.h"

#include <QObject>
#include <QString>
#include <memory>

class QTimer;

class VbDSnd2Library final : public QObject, public SoundLibrary
{
public:
    // How long the library stays loaded once nothing holds it: longer than the library keeps
    // its device open, so a ringing alarm, the chime's release and a preview find it loaded.
    static constexpr int UnloadAfterMs = 10000;

    // Binds directory/libVbDSnd2.so, which is loaded at the first dsInit2 (or isLoaded), and
    // unloaded again, OpenAL with it, when unloadAfterMs pass after the last dsQuit without a
    // new dsInit2. When the file is missing or lacks a routine, every dsInit2 gives 0, so each
    // playing becomes a beep and the clock runs on. The first dsInit2 that gives 0 says so, and
    // why, in one line on stderr.
    explicit VbDSnd2Library(const QString &directory, QObject *parent = nullptr,
                            int unloadAfterMs = UnloadAfterMs);
    ~VbDSnd2Library() override;

    bool isLoaded() const;

    int32_t dsInit2(int32_t windowHandle, int32_t flags) override;
    void dsSetGlobalFocus(int32_t on) override;
    int32_t dsCreateRes(SoundResource &resource, int16_t flags) override;
    void dsPlay(int32_t &buffer) override;
    int32_t dsIsPlaying(int32_t &buffer) override;
    void dsFree(int32_t &buffer) override;
    void dsQuit() override;

    static constexpr char FileName[] = "libVbDSnd2.so";

private:
    void load() const;
    // Unloads the library if nothing holds it, and gives the memory it freed back to the system.
    void unloadIfIdle();

    struct Routines;
    QString m_path;
    mutable bool m_tried = false;
    mutable std::unique_ptr<Routines> m_routines;
    mutable QString m_unavailable;
    bool m_saidNoSound = false;
    int m_held = 0; // dsInit2 calls that opened the library, less the dsQuit calls since
    QTimer *m_unloadTimer;
};
