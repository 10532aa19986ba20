// The hourly chime: the selected clip once at minute 0, second 0 of every hour.
#pragma once

class Clock;
class ClockVoice;

class ChimeStep
{
public:
    ChimeStep(const Clock &clock, ClockVoice &voice);

    // The chime's part of every tick, after the alarm's.
    void CheckChime();

private:
    const Clock &m_clock;
    ClockVoice &m_voice;
};
