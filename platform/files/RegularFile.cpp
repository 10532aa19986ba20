// SPDX-License-Identifier: MIT
// Open, then fstat the descriptor, then read: one regular file, whatever its name points at.
#include "RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace RegularFile {

int open(const QByteArray &path, Links links, struct stat *st)
{
    if (path.isEmpty() || path.contains('\0')) {
        errno = ENOENT;
        return -1;
    }
    const int flags =
        O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (links == Links::Refuse ? O_NOFOLLOW : 0);
    const int fd = ::open(path.constData(), flags);
    if (fd < 0)
        return -1;
    int error = 0;
    if (::fstat(fd, st) != 0)
        error = errno;
    else if (!S_ISREG(st->st_mode))
        error = EINVAL;
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

std::optional<QByteArray> read(const QByteArray &path, Links links, qint64 limit, bool *cut)
{
    struct stat st
    {
    };
    const int fd = open(path, links, &st);
    if (fd < 0)
        return std::nullopt;
    // The size is a first guess only: the file may grow or shrink while it is read.
    QByteArray bytes;
    bytes.resize(qsizetype(std::min<qint64>(limit + 1, std::max<qint64>(st.st_size + 1, 4096))));
    qsizetype got = 0;
    bool failed = false;
    while (got < limit + 1) {
        if (got == bytes.size())
            bytes.resize(qsizetype(std::min<qint64>(limit + 1, qint64(bytes.size()) * 2)));
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (failed)
        return std::nullopt;
    const bool over = got > limit;
    if (cut)
        *cut = over;
    bytes.truncate(over ? qsizetype(limit) : got);
    return bytes;
}

} // namespace RegularFile
