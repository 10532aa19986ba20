// SPDX-License-Identifier: MIT
// The system clock: UTC readings with the zone's offset kept for the minute.
#include "Clock.h"

QDateTime SystemClock::now() const
{
    return localMoment(QDateTime::currentMSecsSinceEpoch());
}

QDateTime SystemClock::localMoment(qint64 utcMSecs) const
{
    // Floor division, so a moment before 1970 falls in its own minute too.
    const qint64 minute = utcMSecs >= 0 ? utcMSecs / 60000 : -((-utcMSecs + 59999) / 60000);
    if (minute != m_offsetMinute) {
        m_offsetSeconds = QDateTime::fromMSecsSinceEpoch(utcMSecs, Qt::LocalTime).offsetFromUtc();
        m_offsetMinute = minute;
    }
    // A moment with a fixed offset answers date() and time() without consulting the zone.
    return QDateTime::fromMSecsSinceEpoch(utcMSecs, Qt::OffsetFromUTC, m_offsetSeconds);
}
