// SPDX-License-Identifier: MIT
// A sound library that plays each clip for a set number of polls and records every call.
#pragma once

#include "voice/SoundLibrary.h"

#include <QByteArray>
#include <QStringList>
#include <map>

// Playback is a countdown: dsCreateRes gives a clip a handle and a number of polls, dsIsPlaying
// uses up one per call, and dsFree drops the entry. dsPlay only logs, so the count runs down even
// for a clip that was not played. Ordinary polls stay out of the call list.
class FakeSoundLibrary final : public SoundLibrary
{
public:
    bool opens = true;
    // Read when a clip is created, so a change affects later clips only. With 3, dsIsPlaying
    // answers 1, 1, 1, then 0.
    int pollsPerClip = 3;
    QStringList calls;
    QList<QByteArray> created;   // the images handed to dsCreateRes
    int openCount = 0;           // dsInit2 minus dsQuit
    std::map<int32_t, int> live; // handle → polls left

    int32_t dsInit2(int32_t, int32_t flags) override
    {
        calls << QStringLiteral("dsInit2 %1").arg(flags);
        // A refused opening is logged but not counted, so a dsQuit after it takes openCount to -1.
        if (!opens)
            return 0;
        ++openCount;
        return 1;
    }
    void dsSetGlobalFocus(int32_t on) override
    {
        calls << QStringLiteral("dsSetGlobalFocus %1").arg(on);
    }
    int32_t dsCreateRes(SoundResource &resource, int16_t flags) override
    {
        // Copies the bytes, so the image outlives the caller's resource.
        created << QByteArray(reinterpret_cast<const char *>(resource.data), resource.length);
        const int32_t handle = ++m_next;
        live[handle] = pollsPerClip;
        calls << QStringLiteral("dsCreateRes %1 -> %2").arg(flags).arg(handle);
        return handle;
    }
    void dsPlay(int32_t &buffer) override { calls << QStringLiteral("dsPlay %1").arg(buffer); }
    int32_t dsIsPlaying(int32_t &buffer) override
    {
        auto it = live.find(buffer);
        if (it == live.end()) {
            calls << QStringLiteral("dsIsPlaying %1 on a freed buffer").arg(buffer);
            return 0;
        }
        if (it->second > 0) {
            --it->second;
            return 1;
        }
        // A finished clip keeps its entry at 0 until dsFree, so whatever remains in live was not
        // freed.
        return 0;
    }
    void dsFree(int32_t &buffer) override
    {
        calls << QStringLiteral("dsFree %1").arg(buffer);
        live.erase(buffer);
    }
    void dsQuit() override
    {
        calls << QStringLiteral("dsQuit");
        --openCount;
    }

    // The clip names played, told apart by their length.
    QStringList clipsPlayed() const
    {
        QStringList names;
        // Goes by creation, not by dsPlay.
        for (const QByteArray &image : created)
            names << (image.size() == 8300   ? QStringLiteral("MIPO01")
                      : image.size() == 3196 ? QStringLiteral("MIPO02")
                                             : QStringLiteral("?"));
        return names;
    }

private:
    int32_t m_next = 0;
};
