// SPDX-License-Identifier: MIT
// The clock seam: the one place the program reads the wall clock, so tests can set any moment.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <limits>

class QFile;
class QFileSystemWatcher;
class QSocketNotifier;

class Clock
{
public:
    virtual ~Clock() = default;
    // The current local date and time, to the millisecond.
    virtual QDateTime now() const = 0;
};

// Reads the system's clock in UTC and adds the local zone's offset, which it looks up again only
// when the UTC minute changes or the zone may have changed: every local time reading would
// otherwise ask the C library to check the zone file again. Zone transitions fall on whole
// minutes; a new zone is told by the file system (the zone file written, or replaced in its
// folder by a rename) and by the mount table (a file bound over it), at once and without a
// look at the file per reading.
class SystemClock final : public QObject, public Clock
{
public:
    // Watches the file that the C library takes the local zone from (zoneFile()).
    explicit SystemClock(QObject *parent);
    // Watches the given zone file instead; none if it is empty.
    SystemClock(const QString &zoneFile, QObject *parent);
    ~SystemClock() override;

    QDateTime now() const override;

    // The local moment of a UTC reading; the zone's offset is looked up afresh only when the
    // reading lies in another minute than the last look-up, or the zone may have changed since.
    QDateTime localMoment(qint64 utcMSecs) const;

    // The file the C library reads the local zone from: /etc/localtime, or nothing where TZ
    // is set, since TZ then names the zone and the library does not look at a file again.
    static QString zoneFile();

private:
    void zoneMayHaveChanged();

    QString m_zoneFile;
    QFileSystemWatcher *m_watcher = nullptr;
    QFile *m_mountTable = nullptr;
    QSocketNotifier *m_mountsChanged = nullptr;
    mutable qint64 m_offsetMinute = std::numeric_limits<qint64>::min();
    mutable int m_offsetSeconds = 0;
};
