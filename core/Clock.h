// SPDX-License-Identifier: MIT
// The clock seam: the one place the program reads the wall clock, so tests can set any moment.
#pragma once

#include <QDateTime>
#include <limits>

class Clock
{
public:
    virtual ~Clock() = default;
    // The current local date and time, to the millisecond.
    virtual QDateTime now() const = 0;
};

// Reads the system's clock in UTC and adds the local zone's offset, which it looks up again only
// when the UTC minute changes: every local time reading would otherwise ask the C library to
// re-check the zone file. Zone transitions fall on whole minutes, and a changed zone file is
// picked up within a minute.
class SystemClock final : public Clock
{
public:
    QDateTime now() const override;

    // The local moment of a UTC reading; the zone's offset is looked up afresh only when the
    // reading lies in another minute than the last look-up.
    QDateTime localMoment(qint64 utcMSecs) const;

private:
    mutable qint64 m_offsetMinute = std::numeric_limits<qint64>::min();
    mutable int m_offsetSeconds = 0;
};
