// SPDX-License-Identifier: MIT
// What the clock's alarm and chime ask of its voice; the voice player implements it.
#pragma once

class ClockVoice
{
public:
    virtual ~ClockVoice() = default;
    // Plays one clip and returns when it has ended; ignored while another clip waits.
    virtual void PlayVoice() = 0;
    // Starts a clip and returns at once; false when the sound library cannot open.
    virtual bool StartChimeVoice() = 0;
    virtual void ReleaseChimeVoice() = 0;
};
