// SPDX-License-Identifier: MIT
// Timer1: the 100 ms tick, locked to the tenths of the wall clock's seconds.
#pragma once

#include <QObject>
#include <functional>

class Clock;
class QTimer;

class ClockTick : public QObject
{
    Q_OBJECT
public:
    ClockTick(const Clock &clock, std::function<void()> handler, QObject *parent);

    static constexpr int IntervalMs = 100;
    // How long after each tenth of a second a tick falls. A precise timer never fires early,
    // and the reading it is armed from is at most a millisecond old, so one millisecond is
    // enough for the tick that begins a second to read the new second; each one more would
    // show the second and start the alarm's clip that much later.
    static constexpr int MarginMs = 1;

    // Starts ticking (start-up's "interval := 100 ms").
    void start();
    bool isActive() const;

    // Milliseconds from a wall-clock millisecond-of-second to the next tick.
    static int delayUntilNextTick(int msecOfSecond);

    // Runs one tick now: the handler, then the timer re-armed for the next tenth.
    void fire();
    // The delay the timer was last armed with, read from the clock after the handler returned.
    int armedDelayMs() const { return m_armedDelayMs; }

private:
    void arm();

    const Clock &m_clock;
    std::function<void()> m_handler;
    QTimer *m_timer;
    bool m_inHandler = false;
    int m_armedDelayMs = 0;
};
