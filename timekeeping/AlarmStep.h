// The daily alarm: rings at its second, flashes the labels and speaks until Stop is pressed.
#pragma once

class Clock;
class ClockVoice;
class ClockWindows;

class AlarmStep
{
public:
    AlarmStep(const Clock &clock, ClockWindows &windows, ClockVoice &voice);

    // The alarm's part of every tick.
    void CheckAlarm();
    // The Stop button's Click, after the button has hidden itself.
    static void stopPressed();

private:
    const Clock &m_clock;
    ClockWindows &m_windows;
    ClockVoice &m_voice;
};
