// SPDX-License-Identifier: MIT
// Helpers the registry tests share: hive files, marker-writing programs, waiting for markers.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QString>
#include <QThread>
#include <QtGlobal>
#include <fcntl.h>
#include <unistd.h>

namespace RegistryTest {

inline QByteArray regedit4(const QByteArray &body)
{
    return "REGEDIT4\r\n\r\n" + body;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Points the registry layer at this file and at nothing else.
inline void useHive(const QString &path)
{
    qputenv("ZOZEDUV_REGISTRY", QFile::encodeName(path));
}

// The bytes as regedit writes them: "41,42,..." wrapped with a backslash every 25 bytes, so
// long values also go through line continuation.
inline QByteArray hexList(const QByteArray &bytes)
{
    QByteArray list;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i != 0)
            list += (i % 25 == 0) ? ",\\\r\n  " : ",";
        list += QByteArray::number(static_cast<unsigned char>(bytes[i]), 16).rightJustified(2, '0');
    }
    return list;
}

// A program that, when run, leaves a marker file holding the number of arguments it was given.
// The marker appears whole (written aside, then renamed) so a reader never sees it half done.
inline bool writeMarkerProgram(const QString &path, const QString &marker, bool executable = true)
{
    const QByteArray target = QFile::encodeName(marker);
    const QByteArray script = "#!/bin/sh\nprintf '%s' \"$#\" > '" + target + ".part' && mv '" +
                              target + ".part' '" + target + "'\n";
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !writeFile(path, script))
        return false;
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executable)
        permissions |= QFileDevice::ExeOwner;
    return QFile::setPermissions(path, permissions);
}

// The same program at a path given as raw bytes, which need not be text in any encoding: the
// directory it goes into must exist.
inline bool writeMarkerProgramAt(const QByteArray &path, const QString &marker)
{
    const QByteArray target = QFile::encodeName(marker);
    const QByteArray script = "#!/bin/sh\nprintf '%s' \"$#\" > '" + target + ".part' && mv '" +
                              target + ".part' '" + target + "'\n";
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0700);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, script.constData(), script.size()) == script.size();
    return ::close(fd) == 0 && written;
}

// The time-out only ends a wait for a marker that never comes; a busy machine may take long.
inline bool waitForFile(const QString &path, int milliseconds = 60000)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!QFileInfo::exists(path)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

// Long enough for a detached program that was wrongly started to have left its marker.
inline void settle()
{
    QThread::msleep(300);
}

} // namespace RegistryTest
