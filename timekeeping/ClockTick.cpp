// SPDX-License-Identifier: MIT
// A single-shot precise timer re-armed at every tick for the next tenth of the wall clock, so
// a drifting tick never doubles a second and a clock jump is followed at once. A tick held up
// past a whole second (a stalled process, a step of the clock) skips it; the alarm step looks
// through the seconds skipped.
#include "ClockTick.h"

#include "core/Clock.h"

#include <QTimer>

ClockTick::ClockTick(const Clock &clock, std::function<void()> handler, QObject *parent)
    : QObject(parent), m_clock(clock), m_handler(std::move(handler)), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &ClockTick::fire);
}

void ClockTick::start()
{
    arm();
}

bool ClockTick::isActive() const
{
    return m_timer->isActive() || m_inHandler;
}

int ClockTick::delayUntilNextTick(int msecOfSecond)
{
    const int intoTenth = ((msecOfSecond % IntervalMs) + IntervalMs) % IntervalMs;
    int delay = IntervalMs - intoTenth + MarginMs;
    // Already within the margin after a tenth: that tenth's tick is the one just run.
    if (delay > IntervalMs)
        delay -= IntervalMs;
    return delay;
}

void ClockTick::fire()
{
    // The timer is disarmed while the handler runs, so no tick is delivered inside it, not
    // even from the event loops it runs while a clip plays; a tick that fell due meanwhile is
    // dropped and the next one follows the wall clock again.
    if (m_inHandler)
        return;
    m_timer->stop();
    m_inHandler = true;
    m_handler();
    m_inHandler = false;
    arm();
}

void ClockTick::arm()
{
    m_armedDelayMs = delayUntilNextTick(m_clock.now().time().msec());
    m_timer->start(m_armedDelayMs);
}
