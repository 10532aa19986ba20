// SPDX-License-Identifier: MIT
// A clock that stands wherever the test puts it.
#pragma once

#include "core/Clock.h"

class FakeClock final : public Clock
{
public:
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &moment) { m_now = moment; }
    void set(int h, int m, int s, int ms = 0)
    {
        m_now = QDateTime(QDate(2026, 12, 18), QTime(h, m, s, ms));
    }
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now{QDate(2026, 12, 18), QTime(12, 0, 0)};
};
