// SPDX-License-Identifier: MIT
// The daily alarm: rings at its second, flashes the labels and speaks until Stop is pressed.
#pragma once

#include <QtGlobal>
#include <optional>
#include <set>
#include <utility>

class ClockVoice;
class ClockWindows;
class QDateTime;

class AlarmStep
{
public:
    AlarmStep(ClockWindows &windows, ClockVoice &voice);

    // The alarm's part of every tick, for the moment the tick read from the clock.
    void CheckAlarm(const QDateTime &moment);
    // The Stop button's Click, after the button has hidden itself.
    static void stopPressed();

    // A step of the wall clock between two ticks longer than this is a jump (a resume from
    // suspend, a time server's step, the user's setting), not a late tick: the tick after it
    // begins a new second even if the step was by whole minutes.
    static constexpr qint64 JumpMs = 2000;
    // Seconds that no tick saw are looked through for the alarm's second if the step skipped
    // no more than this; an alarm much later than its time is worse than none.
    static constexpr qint64 LongestMadeUpMs = qint64(30) * 60 * 1000;

    // The alarm's second (local seconds since the epoch) among the whole seconds that a step
    // of the wall clock from one tick to the next (local milliseconds since the epoch) skipped:
    // after the first tick's second, before the second tick's. A stall or a step of any size
    // up to LongestMadeUpMs counts, so a tick late by a second and a half finds it too.
    static std::optional<qint64> skippedAlarm(qint64 fromMs, qint64 toMs, int alarmSecondOfDay);
    static bool jumpedOverAlarm(qint64 fromMs, qint64 toMs, int alarmSecondOfDay)
    {
        return skippedAlarm(fromMs, toMs, alarmSecondOfDay).has_value();
    }

private:
    ClockWindows &m_windows;
    ClockVoice &m_voice;
    // The wall clock as the last tick read it, local milliseconds since the epoch.
    std::optional<qint64> m_lastTickMs;
    // The alarms that rang, as the local date (days since the epoch) and the alarm's second of
    // the day, within the last two days: an alarm rings once a day, also when the clock is set
    // back over it after Stop, or goes through the same hour twice when summer time ends.
    std::set<std::pair<qint64, int>> m_rung;
};
