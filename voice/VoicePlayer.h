// SPDX-License-Identifier: MIT
// Chooses one of the mascot's two clips and plays it through the sound library.
#pragma once

#include "core/ClockVoice.h"

#include <QString>

class Clock;
class QByteArray;
class SoundLibrary;
class VoiceHost;

class VoicePlayer : public ClockVoice
{
public:
    VoicePlayer(SoundLibrary &library, VoiceHost &host, const Clock &clock);

    // "MIPO01" or "MIPO02" by clockState().VoiceIndex; 2 picks one at random each time.
    QString ChooseClip();
    // Plays one clip and returns when it has ended, letting events run meanwhile. A PlayVoice
    // requested while another waits (from an event run by that wait) is ignored.
    void PlayVoice() override;
    // Starts a clip and returns at once; false (after a beep) when the library cannot open.
    bool StartChimeVoice() override;
    void ReleaseChimeVoice() override;

    bool isWaiting() const { return m_waiting; }

    // The wait for a clip's end asks the library first when the clip's length has passed,
    // then at this interval until the library says it has ended.
    static constexpr int ConfirmPollMs = 2;

    // Milliseconds of sound in a WAV image, rounded up; 0 for an image it cannot read.
    static int clipLengthMs(const QByteArray &image);

private:
    SoundLibrary &m_library;
    VoiceHost &m_host;
    const Clock &m_clock;
    bool m_waiting = false;
};
