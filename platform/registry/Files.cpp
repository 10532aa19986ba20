// Path mapping, the ordinary-file test and the detached start of the system information tool.
#include "Files.h"

#include <QChar>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace Files {

namespace {

// A NUL would end the path when it reaches the system, so a longer text would name (and run) a
// shorter path than the one written; such a text names nothing.
bool isUsablePath(const QString &path)
{
    return !path.isEmpty() && !path.contains(QChar(u'\0'));
}

} // namespace

QString toLocalPath(const QString &windowsPath)
{
    QString path = windowsPath;
    path.replace(QChar(u'\\'), QChar(u'/'));
    return path;
}

bool isOrdinaryFile(const QString &windowsPath)
{
    const QString path = toLocalPath(windowsPath);
    if (!isUsablePath(path))
        return false;
    const QFileInfo info(path);
    return info.isFile() && !info.fileName().startsWith(QChar(u'.'));
}

bool startProgram(const QString &windowsPath)
{
    const QString path = toLocalPath(windowsPath);
    if (!isUsablePath(path))
        return false;
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable())
        return false;
    // The absolute path keeps QProcess from looking a bare name up in $PATH, which would run a
    // different file from the one just checked.
    return QProcess::startDetached(info.absoluteFilePath(), QStringList());
}

} // namespace Files
