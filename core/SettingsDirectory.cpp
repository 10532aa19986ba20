// SPDX-License-Identifier: MIT
// The choice of the settings file's directory, made once at start-up.
#include "SettingsDirectory.h"

#include "SettingsFile.h"
#include "platform/files/TrustedDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool userMayWrite(const QString &path, int mode)
{
    return ::access(QFile::encodeName(path).constData(), mode) == 0;
}

bool exists(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Makes path and any missing parent as directories only the user can enter, as the XDG base
// directory rules ask; directories that exist are left as they are.
bool makePrivateDirectory(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    if (info.exists() || info.isSymLink())
        return false;
    const QString parent = info.dir().absolutePath();
    if (parent != path && !makePrivateDirectory(parent))
        return false;
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST;
}

QString refusalOf(const QString &directory)
{
    QString why;
    if (TrustedDirectory::isTrustedFolder(QFile::encodeName(directory), &why))
        return QString();
    return why.isEmpty() ? QStringLiteral("not trusted") : why;
}

} // namespace

namespace SettingsDirectory {

QString Place::refusalLine(bool atSave) const
{
    const QString folder = QStringLiteral("the settings folder %1 is not used (%2)")
                               .arg(QDir::toNativeSeparators(directory), refusal);
    return atSave ? QStringLiteral("zozeduv: the settings are not saved: %1").arg(folder)
                  : QStringLiteral("zozeduv: %1; the clock starts with its defaults and saves "
                                   "nothing")
                        .arg(folder);
}

QString configHome()
{
    return TrustedDirectory::configHome();
}

Place choose(const QString &programDirectory)
{
    Place place;
    const QString name = QString::fromLatin1(SettingsFile::FileName);
    const QString inPlace = QDir(programDirectory).filePath(name);
    if (userMayWrite(programDirectory, W_OK | X_OK) ||
        (QFileInfo::exists(inPlace) && userMayWrite(inPlace, W_OK))) {
        place.directory = programDirectory;
        place.refusal = refusalOf(programDirectory);
        return place;
    }
    const QString own = configHome() + QStringLiteral("/zozeduv");
    // The links on the way are judged before anything is made through them.
    place.refusal = refusalOf(own);
    if (!place.refusal.isEmpty()) {
        place.directory = own;
        return place;
    }
    if (!makePrivateDirectory(own)) {
        place.directory = programDirectory;
        return place;
    }
    place.directory = own;
    place.refusal = refusalOf(own);
    // A file the folder's owner gave beside the program is where the user's settings start.
    if (place.refusal.isEmpty() && !exists(own + QLatin1Char('/') + name) &&
        QFileInfo::exists(inPlace) && refusalOf(programDirectory).isEmpty())
        place.seed = QFileInfo(inPlace).absoluteFilePath();
    return place;
}

} // namespace SettingsDirectory
