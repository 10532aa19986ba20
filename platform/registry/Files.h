// SPDX-License-Identifier: MIT
// The two file operations the system information launcher needs, on paths written Windows-style.
// Paths are the registry value's own bytes, and stay bytes all the way to the system: a file
// name that is not valid text in any encoding is still the name of that one file.
#pragma once

#include <QByteArray>
#include <functional>

namespace Files {

// The registry's paths are joined with backslashes; each one becomes '/', so that
// "/opt/msinfo\MSINFO32.EXE" names /opt/msinfo/MSINFO32.EXE. No other byte changes.
QByteArray toLocalPath(const QByteArray &windowsPath);

// True for an existing regular file (a symlink counts by what it points at) whose name does not
// start with '.': the files a plain directory listing on Windows would show.
bool isOrdinaryFile(const QByteArray &windowsPath);

// The last step of a start: runs path with argv (argv[0] is the path itself, then the null
// pointer) as execve takes them. True when the program is running.
using Spawner = std::function<bool(const char *path, char *const argv[])>;

// Runs the program detached: it is nobody's child and outlives the clock. False when the
// system would not run it (not a program it can load, no memory for a process).
bool spawnDetached(const char *path, char *const argv[]);

// Starts that one program with no arguments and no shell: the whole text is the program's path,
// spaces and ';' included. False when it is not an executable regular file or could not be
// started. The start itself goes through spawn.
bool startProgram(const QByteArray &windowsPath, const Spawner &spawn = spawnDetached);

} // namespace Files
