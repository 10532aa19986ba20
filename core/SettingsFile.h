// SPDX-License-Identifier: MIT
// Reading and writing zozeduv.ini, the four-line file that keeps the clock's settings.
#pragma once

#include <QByteArray>
#include <QPointF>
#include <QSizeF>
#include <QString>

class ClockWindows;
struct ScreenLayout;

namespace SettingsFile {

inline constexpr char FileName[] = "zozeduv.ini";

// Fills the persisted fields of clockState() from the file's bytes, or all of them with the
// defaults when the bytes do not hold sixteen valid fields. layout is the screens at this
// moment: a saved corner on none of them is brought onto the nearest. complete is false when
// the bytes are only the start of a longer file, so that a last field running into their end
// does not count as whole.
void loadFromBytes(const QByteArray &bytes, const ScreenLayout &layout, bool complete = true);
// The same with one screen of the given size, the primary.
void loadFromBytes(const QByteArray &bytes, QSizeF screenTwips, bool complete = true);
void setDefaults();

// The file's exact bytes for the persisted fields as they stand.
QByteArray toBytes();

// Replaces the file at path with bytes, keeping the last good file until the new one is
// complete on disk. Only a regular file (or one that a symbolic link names) is replaced, or
// a new one made where none exists. False when the file is read-only, is no regular file or
// cannot be written; the old file is then unchanged, as far as the disk allows.
bool writeFile(const QString &path, const QByteArray &bytes);

// Removes what saves killed part way left beside path: path.<pid>.<number>.new files of the
// user's whose writing process has ended. writeFile does so before each save.
void removeStaleTemporaries(const QString &path);

} // namespace SettingsFile

// Reads zozeduv.ini from the current directory; never reports anything.
void LoadSettings(const ClockWindows &windows,
                  const QString &path = QString::fromLatin1(SettingsFile::FileName));
// How a failed save is reported: the write error box, or, when the session ends and no one may
// be left to close a box, one line on stderr.
enum class WriteErrorReport
{
    Box,
    Stderr
};
// Takes the visible window's position and writes zozeduv.ini; reports a failure as asked.
// False when the file could not be written.
bool SaveSettings(ClockWindows &windows,
                  const QString &path = QString::fromLatin1(SettingsFile::FileName),
                  WriteErrorReport report = WriteErrorReport::Box);
