// SPDX-License-Identifier: MIT
// The tick's schedule against the wall clock, and its promise never to nest.
#include "support/FakeClock.h"
#include "timekeeping/ClockTick.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>

class TestClockTick : public QObject
{
    Q_OBJECT

private slots:
    void delay_data()
    {
        QTest::addColumn<int>("msec");
        QTest::addColumn<int>("delay");
        QTest::newRow("on a tenth: the margin") << 0 << 1;
        QTest::newRow("at the margin: the next tenth") << 1 << 100;
        QTest::newRow("mid-tenth") << 50 << 51;
        QTest::newRow("end of a second") << 999 << 2;
        QTest::newRow("late tick") << 437 << 64;
    }

    void delay()
    {
        QFETCH(int, msec);
        QFETCH(int, delay);
        QCOMPARE(ClockTick::delayUntilNextTick(msec), delay);
        // Every tick lands MarginMs after a tenth of the wall clock.
        QCOMPARE((msec + delay) % 100, ClockTick::MarginMs);
    }

    void handlerThatPumpsEventsIsNotReentered()
    {
        FakeClock clock;
        int depth = 0;
        int maxDepth = 0;
        int ticks = 0;
        ClockTick *tick = nullptr;
        tick = new ClockTick(
            clock,
            [&] {
                ++ticks;
                maxDepth = std::max(maxDepth, ++depth);
                // Like a clip playing inside a tick: events run for 350 ms of real time.
                QElapsedTimer t;
                t.start();
                while (t.elapsed() < 350)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                --depth;
            },
            this);
        tick->start();
        // The time-out only guards against a tick that never comes.
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, 60000);
        QCOMPARE(maxDepth, 1);
        delete tick;
    }
};

QTEST_GUILESS_MAIN(TestClockTick)
#include "tst_clocktick.moc"
