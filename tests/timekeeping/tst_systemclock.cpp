// SPDX-License-Identifier: MIT
// The system clock's local time: UTC readings with the zone's offset, kept for the minute.
#include "core/Clock.h"

#include <QTest>
#include <ctime>

class TestSystemClock : public QObject
{
    Q_OBJECT

    static void useZone(const char *zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

private slots:
    void init() { m_oldZone = qgetenv("TZ"); }
    void cleanup()
    {
        if (m_oldZone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_oldZone);
        tzset();
    }

    void localTime_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("utc");
        QTest::addColumn<QDateTime>("local");

        const QDateTime springForward(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC);
        QTest::newRow("Berlin in winter")
            << QByteArray("Europe/Berlin")
            << QDateTime(QDate(2026, 12, 18), QTime(6, 59, 59), Qt::UTC)
            << QDateTime(QDate(2026, 12, 18), QTime(7, 59, 59));
        QTest::newRow("Berlin, the last millisecond before summer time")
            << QByteArray("Europe/Berlin") << springForward.addMSecs(-1)
            << QDateTime(QDate(2026, 3, 29), QTime(1, 59, 59, 999));
        QTest::newRow("Berlin, summer time begins at 02:00 local")
            << QByteArray("Europe/Berlin") << springForward
            << QDateTime(QDate(2026, 3, 29), QTime(3, 0));
        QTest::newRow("Tokyo, the day rolls at 15:00 UTC")
            << QByteArray("Asia/Tokyo") << QDateTime(QDate(2026, 12, 31), QTime(15, 0), Qt::UTC)
            << QDateTime(QDate(2027, 1, 1), QTime(0, 0));
        QTest::newRow("Kathmandu, a quarter-hour offset")
            << QByteArray("Asia/Kathmandu") << QDateTime(QDate(2026, 6, 1), QTime(0, 0), Qt::UTC)
            << QDateTime(QDate(2026, 6, 1), QTime(5, 45));
        QTest::newRow("UTC before 1970")
            << QByteArray("UTC") << QDateTime(QDate(1969, 12, 31), QTime(23, 59, 30), Qt::UTC)
            << QDateTime(QDate(1969, 12, 31), QTime(23, 59, 30));
    }

    void localTime()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, utc);
        QFETCH(QDateTime, local);
        useZone(zone.constData());
        const SystemClock clock;
        const QDateTime moment = clock.localMoment(utc.toMSecsSinceEpoch());
        QCOMPARE(moment.date(), local.date());
        QCOMPARE(moment.time(), local.time());
        QCOMPARE(moment.toMSecsSinceEpoch(), utc.toMSecsSinceEpoch());
    }

    // Readings across a transition, from one clock: the offset changes at the first reading of
    // the new minute, never later.
    void offsetFollowsTheTransition()
    {
        useZone("Europe/Berlin");
        const SystemClock clock;
        const qint64 transition =
            QDateTime(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
        QCOMPARE(clock.localMoment(transition - 30000).time(), QTime(1, 59, 30));
        QCOMPARE(clock.localMoment(transition - 1).time(), QTime(1, 59, 59, 999));
        QCOMPARE(clock.localMoment(transition).time(), QTime(3, 0));
        QCOMPARE(clock.localMoment(transition + 100).time(), QTime(3, 0, 0, 100));
    }

    // A new zone (the zone file replaced) is taken up at the next minute.
    void newZoneTakenUpAtTheNextMinute()
    {
        useZone("UTC");
        const SystemClock clock;
        const qint64 start =
            QDateTime(QDate(2026, 12, 18), QTime(7, 0, 10), Qt::UTC).toMSecsSinceEpoch();
        QCOMPARE(clock.localMoment(start).time(), QTime(7, 0, 10));
        useZone("Asia/Tokyo");
        QCOMPARE(clock.localMoment(start + 1000).time(), QTime(7, 0, 11));
        QCOMPARE(clock.localMoment(start + 50000).time(), QTime(16, 1, 0));
    }

    void nowIsTheSystemsLocalTime()
    {
        const SystemClock clock;
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime moment = clock.now();
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY(before <= moment && moment <= after);
        QCOMPARE(moment.offsetFromUtc(), after.offsetFromUtc());
    }

private:
    QByteArray m_oldZone;
};

QTEST_GUILESS_MAIN(TestSystemClock)
#include "tst_systemclock.moc"
