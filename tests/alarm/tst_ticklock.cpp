// SPDX-License-Identifier: MIT
// The tick's lock to the wall clock: each tick is re-armed from the clock as the handler leaves
// it, so late ticks, long handlers and clock jumps never skip or double a second.
#include "support/FakeClock.h"
#include "timekeeping/ClockTick.h"

#include <QList>
#include <QTest>
#include <random>

class TestTickLock : public QObject
{
    Q_OBJECT

private slots:
    void rearmedAfterTheHandler_data()
    {
        QTest::addColumn<QTime>("fired");
        QTest::addColumn<qint64>("handlerMovesClockMs");
        QTest::addColumn<int>("delay");

        QTest::newRow("a short tick") << QTime(12, 0, 0, 1) << qint64(0) << 100;
        QTest::newRow("a tick that plays a 749 ms clip") << QTime(12, 0, 0, 1) << qint64(749) << 51;
        QTest::newRow("a clip ending just past a tenth") << QTime(12, 0, 0, 1) << qint64(801) << 99;
        QTest::newRow("the clock set forward by an hour and a bit")
            << QTime(12, 0, 0, 1) << qint64(3600 * 1000 + 437) << 63;
        QTest::newRow("the clock set back by ten minutes")
            << QTime(12, 0, 0, 501) << qint64(-600 * 1000 - 251) << 51;
        QTest::newRow("a late tick after a resume, clock far ahead")
            << QTime(12, 0, 0, 998) << qint64(5 * 3600 * 1000 + 2) << 1;
    }

    void rearmedAfterTheHandler()
    {
        QFETCH(QTime, fired);
        QFETCH(qint64, handlerMovesClockMs);
        QFETCH(int, delay);

        FakeClock clock;
        clock.set(QDateTime(QDate(2026, 12, 18), fired));
        int runs = 0;
        ClockTick tick(
            clock,
            [&] {
                ++runs;
                clock.advanceMs(handlerMovesClockMs);
            },
            this);
        tick.fire();
        QCOMPARE(runs, 1);
        QVERIFY(tick.isActive());
        QCOMPARE(tick.armedDelayMs(), delay);
        // The next tick lands just after a tenth of the clock as it now reads.
        QCOMPARE((clock.now().time().msec() + delay) % 100, ClockTick::MarginMs);
    }

    void everySecondBeginsOnce_data()
    {
        QTest::addColumn<int>("lateMin");
        QTest::addColumn<int>("lateMax");

        QTest::newRow("timer on time") << 0 << 0;
        QTest::newRow("timer up to 1 ms early against the wall clock (slewing)") << -1 << 0;
        QTest::newRow("timer late by up to 60 ms") << 0 << 60;
        QTest::newRow("timer late by up to 96 ms") << 0 << 96;
    }

    // An hour of ticks driven by the delays the tick arms itself with, each delivered with a
    // random error: every second of the hour is seen, in order, and begins at one tick only.
    void everySecondBeginsOnce()
    {
        QFETCH(int, lateMin);
        QFETCH(int, lateMax);

        FakeClock clock;
        const QDateTime start(QDate(2026, 12, 18), QTime(12, 0, 0, 500), Qt::UTC);
        clock.set(start);
        QList<QTime> seen;
        ClockTick tick(
            clock, [&] { seen << clock.now().time(); }, this);
        // A fixed seed, so that a failure comes back on the next run.
        std::mt19937 random(12345); // NOLINT(bugprone-random-generator-seed)
        std::uniform_int_distribution<int> late(lateMin, lateMax);

        tick.fire();
        while (clock.now() < start.addSecs(3600)) {
            clock.advanceMs(tick.armedDelayMs() + late(random));
            tick.fire();
        }

        QList<int> beginnings; // seconds since start at each tick that begins a second
        int worstStartMs = 0;
        for (qsizetype i = 1; i < seen.size(); ++i) {
            if (seen[i].second() == seen[i - 1].second())
                continue;
            beginnings << int(start.time().secsTo(seen[i]));
            worstStartMs = std::max(worstStartMs, seen[i].msec());
        }
        QCOMPARE(beginnings.size(), 3600);
        for (qsizetype i = 0; i < beginnings.size(); ++i)
            QCOMPARE(beginnings[i], int(i) + 1);
        // The tick that begins a second comes at most its margin plus the timer's lateness after
        // the second's start.
        QVERIFY2(worstStartMs <= ClockTick::MarginMs + lateMax,
                 qPrintable(QString::number(worstStartMs)));
    }

    void jumpsAreFollowedAtTheNextTick_data()
    {
        QTest::addColumn<qint64>("jumpMs");

        QTest::newRow("forward an hour and 437 ms") << qint64(3600 * 1000 + 437);
        QTest::newRow("back a minute and 950 ms") << qint64(-60 * 1000 - 950);
        QTest::newRow("forward 40 ms") << qint64(40);
    }

    void jumpsAreFollowedAtTheNextTick()
    {
        QFETCH(qint64, jumpMs);

        FakeClock clock;
        clock.set(QDateTime(QDate(2026, 12, 18), QTime(12, 0, 0, 3)));
        QList<QDateTime> seen;
        ClockTick tick(
            clock, [&] { seen << clock.now(); }, this);
        tick.fire();
        clock.advanceMs(tick.armedDelayMs());
        tick.fire();
        // The clock jumps between two ticks; the timer, on its own time, fires as armed.
        clock.advanceMs(jumpMs + tick.armedDelayMs());
        tick.fire();
        clock.advanceMs(tick.armedDelayMs());
        tick.fire();

        QCOMPARE(seen.size(), 4);
        // From the tick after the jump on, the ticks sit on the new clock's tenths again.
        QCOMPARE(seen[3].time().msec() % 100, ClockTick::MarginMs);
        QVERIFY(seen[3] > seen[2]);
        QVERIFY(seen[2].msecsTo(seen[3]) <= 100 + ClockTick::MarginMs);
    }
};

QTEST_GUILESS_MAIN(TestTickLock)
#include "tst_ticklock.moc"
