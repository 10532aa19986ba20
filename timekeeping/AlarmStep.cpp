// SPDX-License-Identifier: MIT
// The alarm state machine, run once per tick after the texts and before the chime.
#include "AlarmStep.h"

#include "core/ClockState.h"
#include "core/ClockVoice.h"
#include "core/ClockWindows.h"
#include "core/Colours.h"

#include <QDateTime>
#include <cstdlib>

AlarmStep::AlarmStep(ClockWindows &windows, ClockVoice &voice) : m_windows(windows), m_voice(voice)
{
}

namespace {

qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

std::optional<qint64> AlarmStep::skippedAlarm(qint64 fromMs, qint64 toMs, int alarmSecondOfDay)
{
    if (toMs - fromMs > LongestMadeUpMs)
        return std::nullopt;
    // The whole seconds that no tick saw: after the last tick's second, before this one's.
    const qint64 firstSkipped = floorDiv(fromMs, 1000) + 1;
    const qint64 lastSkipped = floorDiv(toMs, 1000) - 1;
    if (lastSkipped < firstSkipped)
        return std::nullopt;
    const qint64 day = floorDiv(lastSkipped, 86400);
    // No longer than half an hour: the alarm's second of this day or of the day before.
    for (const qint64 d : {day, day - 1}) {
        const qint64 alarm = d * 86400 + alarmSecondOfDay;
        if (alarm >= firstSkipped && alarm <= lastSkipped)
            return alarm;
    }
    return std::nullopt;
}

void AlarmStep::CheckAlarm(const QDateTime &moment)
{
    ClockState &s = clockState();
    // Every tick is seen, whatever the alarm's state, so that the seconds skipped since the
    // last tick are told also after a dialog was open or the alarm was off.
    const qint64 nowMs = moment.toMSecsSinceEpoch() + qint64(moment.offsetFromUtc()) * 1000;
    const std::optional<qint64> lastMs = m_lastTickMs;
    m_lastTickMs = nowMs;
    if (s.AlarmEnabled == 0 || s.AlarmState == AlarmSuspended)
        return;

    // Hour, minute and second of one reading, so a second that rolls over meanwhile cannot
    // pair with the wrong minute; the second serves both the match and the new-second test.
    const QTime time = moment.time();
    const int second = time.second();
    const int hour = time.hour();
    const int minute = time.minute();
    const int alarmSecond = (s.AlarmHour * 60 + s.AlarmMinute) * 60 + s.AlarmSecond;
    const qint64 nowSecond = floorDiv(nowMs, 1000);
    // The alarm's second that is due at this tick: this tick's own, or one that the step from
    // the last tick skipped, which this tick rings as that second's would have.
    std::optional<qint64> due;
    if (hour == s.AlarmHour && minute == s.AlarmMinute && second == s.AlarmSecond)
        due = nowSecond;
    else if (lastMs)
        due = skippedAlarm(*lastMs, nowMs, alarmSecond);
    bool jumped = false;
    if (due) {
        const std::pair<qint64, int> alarm{floorDiv(*due, 86400), alarmSecond};
        // Once rung and stopped, the day's alarm stays quiet, but a Stop within the alarm's
        // own second is followed by its further ticks as before, and a ringing alarm rings on.
        const bool withinItsSecond =
            s.AlarmState == AlarmStopped && lastMs && floorDiv(*lastMs, 1000) == nowSecond;
        if (m_rung.count(alarm) == 0 || s.AlarmState == AlarmRinging || withinItsSecond) {
            s.AlarmState = AlarmRinging;
            jumped = *due != nowSecond;
            m_rung.erase(m_rung.begin(), m_rung.lower_bound({alarm.first - 2, 0}));
            m_rung.insert(alarm);
        }
    }

    // After a step of the clock the tick begins a new second, also when the step was by whole
    // minutes and left the second as it was.
    const bool stepped = lastMs && std::abs(nowMs - *lastMs) > JumpMs;
    if (second != s.LastSecond || jumped || stepped) {
        s.LastSecond = static_cast<int16_t>(second);
        s.TicksThisSecond = 0;
        if (s.AlarmState == AlarmStopped) {
            m_windows.setDateTimeBackColor(Colours::Cyan);
            s.AlarmState = AlarmIdle;
            s.LastSecond = 60;
            return;
        }
        if (s.AlarmState == AlarmIdle)
            return;

        m_windows.setDateTimeBackColor(Colours::Orange);
        m_windows.showStopButton();
        // While the about box holds the input the character window can neither come up nor
        // take the focus; the clip and the flash go on, and the first ringing second after
        // the box closes brings the window up as usual.
        const bool dialogHoldsInput = m_windows.modalDialogOpen();
        if (s.DisplayMode == ModeCompact && !dialogHoldsInput)
            m_windows.showCharacter();
        if (!dialogHoldsInput)
            m_windows.focusStopButton();
        m_windows.processEvents();
        // A second that begins while the greeting still plays stays silent (PlayVoice ignores
        // a request while another waits); the states and the flash go on regardless.
        m_voice.PlayVoice();
        return;
    }

    ++s.TicksThisSecond;
    if (s.TicksThisSecond == 2 && (s.AlarmState == AlarmRinging || s.AlarmState == AlarmStopped))
        m_windows.setDateTimeBackColor(Colours::Cyan);
}

void AlarmStep::stopPressed()
{
    clockState().AlarmState = AlarmStopped;
}
