// SPDX-License-Identifier: MIT
// The daily alarm: rings at its second, flashes the labels and speaks until Stop is pressed.
#pragma once

#include <QtGlobal>
#include <optional>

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
    // suspend, a time server's step, the user's setting), not a late tick.
    static constexpr qint64 JumpMs = 2000;
    // A jump over the alarm's second rings as at that second if it skipped no more than this;
    // an alarm much later than its time is worse than none.
    static constexpr qint64 LongestMadeUpMs = qint64(30) * 60 * 1000;

    // Whether a step of the wall clock from one tick to the next (local milliseconds since the
    // epoch) is a forward jump that skipped the second of the day alarmSecondOfDay.
    static bool jumpedOverAlarm(qint64 fromMs, qint64 toMs, int alarmSecondOfDay);

private:
    ClockWindows &m_windows;
    ClockVoice &m_voice;
    // The wall clock as the last tick read it, local milliseconds since the epoch.
    std::optional<qint64> m_lastTickMs;
};
