// The clock seam: the one place the program reads the wall clock, so tests can set any moment.
#pragma once

#include <QDateTime>

class Clock
{
public:
    virtual ~Clock() = default;
    // The current local date and time, to the millisecond.
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
