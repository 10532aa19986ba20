// SPDX-License-Identifier: MIT
// The system clock: UTC readings with the zone's offset kept until the minute or the zone changes.
#include "Clock.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

SystemClock::SystemClock(QObject *parent) : SystemClock(zoneFile(), parent) {}

SystemClock::SystemClock(const QString &zoneFile, QObject *parent)
    : QObject(parent), m_zoneFile(zoneFile)
{
    if (m_zoneFile.isEmpty())
        return;
    // The file itself for a zone written in place; its folder for a zone put there by a
    // rename (as the system's settings do), which leaves the old file's watch behind.
    m_watcher = new QFileSystemWatcher(this);
    const QString folder = QFileInfo(m_zoneFile).absolutePath();
    if (QFileInfo::exists(folder))
        m_watcher->addPath(folder);
    if (QFileInfo::exists(m_zoneFile))
        m_watcher->addPath(m_zoneFile);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &SystemClock::zoneMayHaveChanged);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &SystemClock::zoneMayHaveChanged);
    // A file mounted over the zone file changes nothing the watcher sees; the kernel tells a
    // change of the process's mount table as an exceptional condition on this file.
    m_mountTable = new QFile(QStringLiteral("/proc/self/mountinfo"), this);
    if (m_mountTable->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        m_mountsChanged =
            new QSocketNotifier(m_mountTable->handle(), QSocketNotifier::Exception, this);
        connect(m_mountsChanged, &QSocketNotifier::activated, this,
                &SystemClock::zoneMayHaveChanged);
    }
}

// The notifier goes before the file whose descriptor it watches.
SystemClock::~SystemClock()
{
    delete m_mountsChanged;
}

QString SystemClock::zoneFile()
{
    return qEnvironmentVariableIsSet("TZ") ? QString() : QStringLiteral("/etc/localtime");
}

void SystemClock::zoneMayHaveChanged()
{
    m_offsetMinute = std::numeric_limits<qint64>::min();
    // A zone file replaced by a rename is a new file: watch it in its turn.
    if (m_watcher && !m_watcher->files().contains(m_zoneFile) && QFileInfo::exists(m_zoneFile))
        m_watcher->addPath(m_zoneFile);
}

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
