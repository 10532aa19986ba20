// SPDX-License-Identifier: MIT
// The hourly chime: the selected clip once at minute 0, second 0 of every hour.
#pragma once

#include <QtGlobal>
#include <set>

class ClockVoice;
class QDateTime;

class ChimeStep
{
public:
    explicit ChimeStep(ClockVoice &voice);

    // The chime's part of every tick, after the alarm's, for the moment the tick read.
    void CheckChime(const QDateTime &moment);

    // The real moment of the full hour a local moment lies in, in UTC seconds since the epoch:
    // its local date and hour together with its offset from UTC. The two 02:00s of a night
    // that sets the clock back, and the same local hour before and after a move to a zone
    // further west, are two full hours; the same 07:00 seen again after the clock was set
    // back is one.
    static qint64 fullHourOf(const QDateTime &moment);

private:
    ClockVoice &m_voice;
    // The full hours chimed (fullHourOf) within the last two days: a full hour chimes at most
    // once, also when the clock is set back across it.
    std::set<qint64> m_chimedHours;
};
