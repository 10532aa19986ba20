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

private:
    ClockVoice &m_voice;
    // The full hours chimed (local hours since the epoch) within the last two days: a full
    // hour chimes at most once, also when the clock is set back across it.
    std::set<qint64> m_chimedHours;
};
