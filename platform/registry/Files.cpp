// SPDX-License-Identifier: MIT
// Path mapping, the ordinary-file test and the detached start of the system information tool.
#include "Files.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace Files {

namespace {

// A NUL would end the path when it reaches the system, so a longer text would name (and run) a
// shorter path than the one written; such a text names nothing.
bool isUsablePath(const QByteArray &path)
{
    return !path.isEmpty() && !path.contains('\0');
}

bool isRegularFile(const QByteArray &path)
{
    struct stat st
    {
    };
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

void closeQuietly(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

} // namespace

QByteArray toLocalPath(const QByteArray &windowsPath)
{
    QByteArray path = windowsPath;
    path.replace('\\', '/');
    return path;
}

bool isOrdinaryFile(const QByteArray &windowsPath)
{
    const QByteArray path = toLocalPath(windowsPath);
    if (!isUsablePath(path))
        return false;
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    return isRegularFile(path) && !name.startsWith('.');
}

bool spawnDetached(const char *path, char *const argv[])
{
    // The grandchild tells through this pipe why its execve failed; a successful one closes the
    // pipe (close-on-exec) and the parent reads nothing.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;

    const pid_t child = ::fork();
    if (child < 0) {
        closeQuietly(report[0]);
        closeQuietly(report[1]);
        return false;
    }
    if (child == 0) {
        // Only calls that are safe after fork() in a process with other threads from here on.
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0)
            ::_exit(grandchild < 0 ? 1 : 0);
        // The program starts with the signal state a program expects, not the clock's.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::execve(path, argv, environ);
        const int error = errno;
        [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }

    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

bool startProgram(const QByteArray &windowsPath, const Spawner &spawn)
{
    // The bytes checked are the bytes run: no decoding, no search in $PATH (execve has none),
    // and a relative name means the same file to stat() and to execve().
    QByteArray path = toLocalPath(windowsPath);
    if (!isUsablePath(path) || !isRegularFile(path) || ::access(path.constData(), X_OK) != 0)
        return false;
    char *const argv[] = {path.data(), nullptr};
    return spawn(path.constData(), argv);
}

} // namespace Files
