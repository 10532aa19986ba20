// SPDX-License-Identifier: MIT
// The chime starts its clip without waiting and releases it at the first tick after the hour's
// first second; ChimePlaying latches so the ten ticks of that second start it only once.
#include "ChimeStep.h"

#include "core/ClockState.h"
#include "core/ClockVoice.h"

#include <QDateTime>

ChimeStep::ChimeStep(ClockVoice &voice) : m_voice(voice) {}

qint64 ChimeStep::fullHourOf(const QDateTime &moment)
{
    const qint64 offset = moment.offsetFromUtc();
    const qint64 localMs = moment.toMSecsSinceEpoch() + offset * 1000;
    // Floor division, so an hour before 1970 is its own too.
    const qint64 localHour = localMs >= 0 ? localMs / 3600000 : -((-localMs + 3599999) / 3600000);
    return localHour * 3600 - offset;
}

void ChimeStep::CheckChime(const QDateTime &moment)
{
    ClockState &s = clockState();
    // Tested first, so a held clip is also kept until the chime is on and the alarm idle.
    if (s.ChimeEnabled == 0 || s.AlarmState != AlarmIdle)
        return;
    const QTime time = moment.time();
    const int second = time.second();
    const int minute = time.minute();
    if (second == 0 && minute == 0) {
        if (s.ChimePlaying != 0)
            return;
        const qint64 hour = fullHourOf(moment);
        if (m_chimedHours.count(hour) != 0)
            return;
        if (m_voice.StartChimeVoice()) {
            s.ChimePlaying = 1;
            m_chimedHours.erase(m_chimedHours.begin(),
                                m_chimedHours.lower_bound(hour - qint64(48) * 3600));
            m_chimedHours.insert(hour);
        }
    } else if (s.ChimePlaying == 1) {
        m_voice.ReleaseChimeVoice();
        s.ChimePlaying = 0;
    }
}
