// SPDX-License-Identifier: MIT
// Runs part of a test as an ordinary user: as root (CI), in a child process that has become
// nobody; as any other user, in the test itself. Root ignores permission bits, so a check of
// what a read-only directory refuses only means something without it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Unprivileged {

constexpr uid_t NobodyId = 65534;

// Gives a path the test made to the user that run() runs as.
inline bool own(const QString &path)
{
    if (::geteuid() != 0)
        return true;
    return ::lchown(QFile::encodeName(path).constData(), NobodyId, NobodyId) == 0;
}

// The body's result, 0 to 255; -1 when the child could not become the user or died.
inline int run(const std::function<int()> &body)
{
    if (::geteuid() != 0)
        return body();
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(NobodyId, NobodyId, NobodyId) != 0 ||
            ::setresuid(NobodyId, NobodyId, NobodyId) != 0)
            ::_exit(255);
        ::_exit(body() & 0xff);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

} // namespace Unprivileged
