// The daily alarm: rings at its second, flashes the labels and speaks until Stop is pressed.
#pragma once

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

private:
    ClockWindows &m_windows;
    ClockVoice &m_voice;
};
