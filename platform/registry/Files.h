// The two file operations the system information launcher needs, on paths written Windows-style.
#pragma once

#include <QString>

namespace Files {

// The registry's paths are joined with backslashes; each one becomes '/', so that
// "/opt/msinfo\MSINFO32.EXE" names /opt/msinfo/MSINFO32.EXE.
QString toLocalPath(const QString &windowsPath);

// True for an existing regular file (a symlink counts by what it points at) whose name does not
// start with '.': the files a plain directory listing on Windows would show.
bool isOrdinaryFile(const QString &windowsPath);

// Starts that one program, detached, with no arguments and no shell: the whole text is the
// program's path, spaces and ';' included. False when it is not an executable regular file or
// could not be started.
bool startProgram(const QString &windowsPath);

} // namespace Files
