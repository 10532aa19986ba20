// SPDX-License-Identifier: MIT
// Reading a file that must be a regular one: opened first, then checked on the descriptor, so
// that nothing swapped in between a check and the open can be read or hold the caller.
#pragma once

#include <QByteArray>
#include <optional>
#include <sys/stat.h>

namespace RegularFile {

enum class Links
{
    Follow, // a symbolic link stands for the file it names
    Refuse  // a symbolic link in the file's place is not opened
};

// Opens path for reading (O_NONBLOCK, so that a FIFO or a device in its place cannot hold
// open(); close-on-exec) and checks with fstat that the descriptor is a regular file. The
// descriptor, with its status in *st, or -1 (errno set; EINVAL for anything but a regular
// file).
int open(const QByteArray &path, Links links, struct stat *st);

// The file's bytes, at most limit of them; *cut tells whether it held more. Nothing when it
// cannot be opened or read, or is no regular file.
std::optional<QByteArray> read(const QByteArray &path, Links links, qint64 limit,
                               bool *cut = nullptr);

} // namespace RegularFile
