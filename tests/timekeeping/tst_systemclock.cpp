// SPDX-License-Identifier: MIT
// The system clock's local time: UTC readings with the zone's offset, kept for the minute and
// taken again at once when the zone file changes.
#include "core/Clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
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
        const SystemClock clock(QString(), this);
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
        const SystemClock clock(QString(), this);
        const qint64 transition =
            QDateTime(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
        QCOMPARE(clock.localMoment(transition - 30000).time(), QTime(1, 59, 30));
        QCOMPARE(clock.localMoment(transition - 1).time(), QTime(1, 59, 59, 999));
        QCOMPARE(clock.localMoment(transition).time(), QTime(3, 0));
        QCOMPARE(clock.localMoment(transition + 100).time(), QTime(3, 0, 0, 100));
    }

    // A new zone, told by the zone file: the first reading after the word has the new zone's
    // time, within the same minute. Until then the offset is kept, so no reading looks at the
    // zone. (The C library reads the zone from TZ here, which the test changes with the file.)
    void newZoneTakenUpAtOnce_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a new file renamed over it, as the system's settings do") << "rename";
        QTest::newRow("the file written in place") << "write";
        QTest::newRow("the file removed, then made anew") << "remove";
    }

    void newZoneTakenUpAtOnce()
    {
        QFETCH(QString, change);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString zoneFile = folder.filePath(QStringLiteral("localtime"));
        QVERIFY(writeFile(zoneFile, "UTC"));
        useZone("UTC");
        const SystemClock clock(zoneFile, this);
        const qint64 start =
            QDateTime(QDate(2026, 12, 18), QTime(7, 0, 10), Qt::UTC).toMSecsSinceEpoch();
        QCOMPARE(clock.localMoment(start).time(), QTime(7, 0, 10));

        useZone("Asia/Tokyo");
        QCOMPARE(clock.localMoment(start + 1000).time(), QTime(7, 0, 11));
        QVERIFY(changeFile(zoneFile, change, "Asia/Tokyo"));
        QTRY_COMPARE(clock.localMoment(start + 2000).time(), QTime(16, 0, 12));

        // The file that took the old one's place is watched in its turn.
        useZone("Asia/Kathmandu");
        QCOMPARE(clock.localMoment(start + 3000).time(), QTime(16, 0, 13));
        QVERIFY(changeFile(zoneFile, change, "Asia/Kathmandu"));
        QTRY_COMPARE(clock.localMoment(start + 4000).time(), QTime(12, 45, 14));
    }

    void zoneFileUnlessTzIsSet()
    {
        qunsetenv("TZ");
        QCOMPARE(SystemClock::zoneFile(), QStringLiteral("/etc/localtime"));
        qputenv("TZ", "Asia/Tokyo");
        QCOMPARE(SystemClock::zoneFile(), QString());
        // An empty TZ names UTC.
        qputenv("TZ", "");
        QCOMPARE(SystemClock::zoneFile(), QString());
    }

    void nowIsTheSystemsLocalTime()
    {
        const SystemClock clock(this);
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime moment = clock.now();
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY(before <= moment && moment <= after);
        QCOMPARE(moment.offsetFromUtc(), after.offsetFromUtc());
    }

private:
    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(bytes) == bytes.size();
    }

    static bool changeFile(const QString &path, const QString &how, const QByteArray &bytes)
    {
        if (how == QLatin1String("rename")) {
            const QString aside = path + QStringLiteral(".new");
            return writeFile(aside, bytes) && std::rename(qPrintable(aside), qPrintable(path)) == 0;
        }
        if (how == QLatin1String("remove"))
            return QFile::remove(path) && writeFile(path, bytes);
        return writeFile(path, bytes);
    }

    QByteArray m_oldZone;
};

QTEST_GUILESS_MAIN(TestSystemClock)
#include "tst_systemclock.moc"
