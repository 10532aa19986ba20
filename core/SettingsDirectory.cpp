// SPDX-License-Identifier: MIT
// The choice of the settings file's directory, made once at start-up.
#include "SettingsDirectory.h"

#include "SettingsFile.h"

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

} // namespace

namespace SettingsDirectory {

QString configHome()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    return QDir::homePath() + QStringLiteral("/.config");
}

QString choose(const QString &programDirectory)
{
    if (userMayWrite(programDirectory, W_OK | X_OK))
        return programDirectory;
    const QString inPlace =
        QDir(programDirectory).filePath(QString::fromLatin1(SettingsFile::FileName));
    if (QFileInfo::exists(inPlace) && userMayWrite(inPlace, W_OK))
        return programDirectory;
    const QString own = configHome() + QStringLiteral("/zozeduv");
    return makePrivateDirectory(own) ? own : programDirectory;
}

} // namespace SettingsDirectory
