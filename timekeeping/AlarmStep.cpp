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

bool AlarmStep::jumpedOverAlarm(qint64 fromMs, qint64 toMs, int alarmSecondOfDay)
{
    const qint64 stretch = toMs - fromMs;
    if (stretch <= JumpMs || stretch > LongestMadeUpMs)
        return false;
    // The whole seconds that no tick saw: after the last tick's second, before this one's.
    const qint64 firstSkipped = floorDiv(fromMs, 1000) + 1;
    const qint64 lastSkipped = floorDiv(toMs, 1000) - 1;
    const qint64 day = floorDiv(lastSkipped, 86400);
    // No longer than half an hour: the alarm's second of this day or of the day before.
    for (const qint64 d : {day, day - 1}) {
        const qint64 alarm = d * 86400 + alarmSecondOfDay;
        if (alarm >= firstSkipped && alarm <= lastSkipped)
            return true;
    }
    return false;
}

void AlarmStep::CheckAlarm(const QDateTime &moment)
{
    ClockState &s = clockState();
    // Every tick is seen, whatever the alarm's state, so that a jump is told from a tick that
    // comes after a dialog was open or the alarm was off.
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
    if (hour == s.AlarmHour && minute == s.AlarmMinute && second == s.AlarmSecond)
        s.AlarmState = AlarmRinging;
    // The wall clock jumped forward over the alarm's second: this tick rings as that second's
    // would have, and begins a new second even if the jump was by whole minutes.
    const bool jumped =
        lastMs &&
        jumpedOverAlarm(*lastMs, nowMs, (s.AlarmHour * 60 + s.AlarmMinute) * 60 + s.AlarmSecond);
    if (jumped)
        s.AlarmState = AlarmRinging;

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
