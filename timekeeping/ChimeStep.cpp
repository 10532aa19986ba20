// The chime starts its clip without waiting and releases it at the first tick after the hour's
// first second; ChimePlaying latches so the ten ticks of that second start it only once.
#include "ChimeStep.h"

#include "core/Clock.h"
#include "core/ClockState.h"
#include "core/ClockVoice.h"

ChimeStep::ChimeStep(const Clock &clock, ClockVoice &voice) : m_clock(clock), m_voice(voice) {}

void ChimeStep::CheckChime()
{
    ClockState &s = clockState();
    // Tested first, so a held clip is also kept until the chime is on and the alarm idle.
    if (s.ChimeEnabled == 0 || s.AlarmState != AlarmIdle)
        return;
    const int second = m_clock.now().time().second();
    const int minute = m_clock.now().time().minute();
    if (second == 0 && minute == 0) {
        if (s.ChimePlaying != 0)
            return;
        if (m_voice.StartChimeVoice())
            s.ChimePlaying = 1;
    } else if (s.ChimePlaying == 1) {
        m_voice.ReleaseChimeVoice();
        s.ChimePlaying = 0;
    }
}
