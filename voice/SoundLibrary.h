// SPDX-License-Identifier: MIT
// The sound seam: the seven routines of the VbDSnd2 sound library, as the voice player calls them.
#pragma once

#include <cstdint>

// The byte array that dsCreateRes takes: the whole WAV image of a clip.
struct SoundResource
{
    const unsigned char *data = nullptr;
    int32_t length = 0;
};

class SoundLibrary
{
public:
    virtual ~SoundLibrary() = default;
    virtual int32_t dsInit2(int32_t windowHandle, int32_t flags) = 0;
    virtual void dsSetGlobalFocus(int32_t on) = 0;
    virtual int32_t dsCreateRes(SoundResource &resource, int16_t flags) = 0;
    virtual void dsPlay(int32_t &buffer) = 0;
    virtual int32_t dsIsPlaying(int32_t &buffer) = 0;
    virtual void dsFree(int32_t &buffer) = 0;
    virtual void dsQuit() = 0;
};
