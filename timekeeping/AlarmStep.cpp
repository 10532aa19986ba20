// The alarm state machine, run once per tick after the texts and before the chime.
#include "AlarmStep.h"

#include "core/ClockState.h"
#include "core/ClockVoice.h"
#include "core/ClockWindows.h"
#include "core/Colours.h"

#include <QDateTime>

AlarmStep::AlarmStep(ClockWindows &windows, ClockVoice &voice) : m_windows(windows), m_voice(voice)
{
}

void AlarmStep::CheckAlarm(const QDateTime &moment)
{
    ClockState &s = clockState();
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

    if (second != s.LastSecond) {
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
