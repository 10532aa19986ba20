// SPDX-License-Identifier: MIT
// flock on a close-on-exec descriptor: a crashed or killed instance never blocks the next start,
// and a program the clock starts does not inherit the lock. The lock file lives where only the
// user can reach it, so nobody else can block the clock or redirect the lock.
#include "SingleInstance.h"

#include "platform/files/TrustedDirectory.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char LockName[] = "zozeduv.lock";

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A directory that the user owns and that nobody else may write (nor, with the stricter mask,
// enter): a lock there can be neither removed nor replaced by another user.
bool isPrivateDirectory(const QByteArray &path, QString *why, mode_t refused = S_IWGRP | S_IWOTH)
{
    TrustedDirectory::Rules rules = TrustedDirectory::LockRules;
    rules.refusedModes = refused;
    return TrustedDirectory::meetsRules(path, rules, why);
}

} // namespace

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString SingleInstance::lockDirectory(QString *whyNot)
{
    return lockDirectoryUnder(QByteArrayLiteral("/run/user"), QByteArrayLiteral("/tmp"), whyNot);
}

QString SingleInstance::lockDirectoryUnder(const QByteArray &runtimeBase,
                                           const QByteArray &temporaryBase, QString *whyNot)
{
    QStringList reasons;
    QString why;
    const QByteArray id = QByteArray::number(::geteuid());

    // The session's runtime directory, when the system made one for the user. Nothing in the
    // environment is asked: every start by the user, whatever it was given, finds the same lock.
    const QByteArray runtime = runtimeBase + '/' + id;
    struct stat st
    {
    };
    if (::lstat(runtime.constData(), &st) == 0) {
        if (isPrivateDirectory(runtime, &why))
            return QFile::decodeName(runtime);
        reasons << QFile::decodeName(runtime) + QStringLiteral(": ") + why;
    }

    // The shared temporary directory holds a directory of the user's own, never the lock
    // itself; one that someone else made first, or that others may enter, is refused.
    const QByteArray own = temporaryBase + "/zozeduv-" + id;
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST)
        reasons << QFile::decodeName(own) + QStringLiteral(": ") + reasonOf(errno);
    else if (isPrivateDirectory(own, &why, S_IRWXG | S_IRWXO))
        return QFile::decodeName(own);
    else
        reasons << QFile::decodeName(own) + QStringLiteral(": ") + why;

    if (whyNot)
        *whyNot = reasons.join(QStringLiteral("; "));
    return QString();
}

SingleInstance::Result SingleInstance::acquire()
{
    if (m_fd >= 0)
        return Result::Acquired;
    QString whyNot;
    const QString directory = lockDirectory(&whyNot);
    if (directory.isEmpty()) {
        m_error = QStringLiteral("zozeduv: no private directory for the single-instance lock (%1)")
                      .arg(whyNot);
        return Result::Failed;
    }
    const QString pathText = directory + QLatin1Char('/') + QLatin1String(LockName);
    const QByteArray path = QFile::encodeName(pathText);
    const auto fail = [&](const QString &reason) {
        m_error = QStringLiteral("zozeduv: cannot take the single-instance lock %1: %2")
                      .arg(pathText, reason);
        return Result::Failed;
    };

    // A lock file removed between our open() and flock() would leave us holding a lock on a
    // name nobody sees; a few tries make sure the locked file is the one the path names.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // O_NOFOLLOW: a symlink in the lock's place is refused, not followed; O_NONBLOCK: a FIFO
        // there cannot hold start-up in open().
        const int fd =
            ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd < 0)
            return fail(errno == ELOOP ? QStringLiteral("a symbolic link stands in its place")
                                       : reasonOf(errno));
        struct stat st
        {
        };
        if (::fstat(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            return fail(reasonOf(error));
        }
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            ::close(fd);
            return fail(S_ISREG(st.st_mode) ? QStringLiteral("the file belongs to another user")
                                            : QStringLiteral("not a regular file"));
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return Result::HeldByOther;
            return fail(reasonOf(error));
        }
        struct stat named
        {
        };
        if (::stat(path.constData(), &named) == 0 && named.st_dev == st.st_dev &&
            named.st_ino == st.st_ino) {
            m_fd = fd;
            return Result::Acquired;
        }
        ::close(fd);
    }
    return fail(QStringLiteral("the file keeps being replaced"));
}
