// SPDX-License-Identifier: MIT
// Owner, mode and group checks of a directory, and the owners of the links on the way to it.
#include "TrustedDirectory.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace TrustedDirectory {

namespace {

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isTrustedOwner(uid_t owner, bool rootMayOwn)
{
    // The effective user counts, not the real one; root is accepted only where the caller allows
    // it.
    return owner == ::geteuid() || (rootMayOwn && owner == 0);
}

// A group none but the user belongs to: no other user lists it as a supplementary group or has
// it as the primary one.
bool holdsOnlyTheUser(gid_t gid, QString *name)
{
    const uid_t uid = ::geteuid();
    std::vector<char> buffer(16384);
    struct passwd self
    {
    };
    struct passwd *selfFound = nullptr;
    // getpwuid_r() returns 0 with a null result when the user has no entry, so both are tested. An
    // unknown user or group counts as not private.
    if (::getpwuid_r(uid, &self, buffer.data(), buffer.size(), &selfFound) != 0 || !selfFound)
        return false;
    // A copy, as pw_name points into buffer.
    const QByteArray userName = self.pw_name;

    std::vector<char> groupBuffer(65536);
    struct group entry
    {
    };
    struct group *found = nullptr;
    if (::getgrgid_r(gid, &entry, groupBuffer.data(), groupBuffer.size(), &found) != 0 || !found)
        return false;
    *name = QString::fromLocal8Bit(entry.gr_name);
    // The name is already set at this point, so the caller can name the group even when the answer
    // is false. Users who have the group as their primary one are often not listed in gr_mem,
    // which is why the password database is walked afterwards.
    for (char **member = entry.gr_mem; member && *member; ++member) {
        if (userName != *member)
            return false;
    }
    ::setpwent();
    bool alone = true;
    // getpwent() keeps one position for the whole process, so nothing else may walk the database
    // meanwhile. Leaving by break rather than return lets endpwent() run. A second name with the
    // same user ID is not another user.
    while (struct passwd *other = ::getpwent()) {
        if (other->pw_gid == gid && other->pw_uid != uid) {
            alone = false;
            break;
        }
    }
    ::endpwent();
    return alone;
}

QList<QByteArray> componentsOf(const QByteArray &path)
{
    QList<QByteArray> parts;
    // "/a//./b/" gives "a" and "b". ".." stays, because its meaning depends on links resolved
    // before it.
    for (const QByteArray &part : path.split('/')) {
        if (!part.isEmpty() && part != ".")
            parts << part;
    }
    return parts;
}

} // namespace

bool meetsRules(const QByteArray &path, const Rules &rules, QString *why)
{
    struct stat st
    {
    };
    // lstat() does not follow a link in the last place, so such a path fails the directory test
    // below; isTrustedFolder() resolves links first.
    if (::lstat(path.constData(), &st) != 0) {
        *why = reasonOf(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = QStringLiteral("not a directory");
        return false;
    }
    if (!isTrustedOwner(st.st_uid, rules.rootMayOwn)) {
        *why = QStringLiteral("owned by another user");
        return false;
    }
    // A private group lifts only the group write bit. With refused modes 0022 and mode 0775, 0002
    // remains, 0775 & 0002 is 0 and the directory passes; mode 0777 still fails on the last bit,
    // and then gets the general message about its mode.
    mode_t refused = rules.refusedModes;
    QString group;
    if (rules.privateGroupMayWrite && (st.st_mode & S_IWGRP) != 0) {
        if (holdsOnlyTheUser(st.st_gid, &group)) {
            refused &= ~mode_t(S_IWGRP);
        } else if ((st.st_mode & refused & ~mode_t(S_IWGRP)) == 0) {
            *why = QStringLiteral("writable by its group %1, which has other members")
                       .arg(group.isEmpty() ? QString::number(st.st_gid) : group);
            return false;
        }
    }
    if ((st.st_mode & refused) != 0) {
        *why = QStringLiteral("its mode %1 lets others in")
                   .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return false;
    }
    return true;
}

bool linksAreTrusted(const QByteArray &path, QByteArray *resolved, QString *why)
{
    QList<QByteArray> left = componentsOf(path);
    // The part resolved so far, without a trailing slash; empty stands for the root.
    QByteArray at = path.startsWith('/') ? QByteArray() : QFile::encodeName(QDir::currentPath());
    int links = 0;
    while (!left.isEmpty()) {
        const QByteArray part = left.takeFirst();
        if (part == "..") {
            // "/a/b" becomes "/a". At the root lastIndexOf() gives -1, which max() raises to 0, so
            // ".." stays there.
            at = at.left(std::max<qsizetype>(0, at.lastIndexOf('/')));
            continue;
        }
        const QByteArray next = at + '/' + part;
        struct stat st
        {
        };
        if (::lstat(next.constData(), &st) != 0) {
            // What does not exist yet is made by the clock itself, as the user.
            at = next;
            for (const QByteArray &rest : left)
                at += '/' + rest;
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            at = next;
            continue;
        }
        // Root's links are accepted whatever the rules for the directory itself say.
        if (!isTrustedOwner(st.st_uid, true)) {
            *why = QStringLiteral("reached through %1, a symbolic link of another user")
                       .arg(QFile::decodeName(next));
            return false;
        }
        // The count covers the whole walk, links inside targets included, so a link to itself ends
        // with ELOOP at the 41st step.
        if (++links > 40) {
            *why = reasonOf(ELOOP);
            return false;
        }
        // One byte more than the reported size: for 5 bytes the buffer holds 6, and a result of 6
        // means the target may have been cut, so it is refused.
        QByteArray target(std::max<qsizetype>(st.st_size, 1) + 1, '\0');
        const ssize_t length = ::readlink(next.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size()) {
            *why = reasonOf(length < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        target.truncate(length);
        // The target's parts go before what is left: at "/home", a link "cfg" to "data/x" with
        // "app" left gives data, x, app. A relative target continues from the link's directory, an
        // absolute one from the root.
        left = componentsOf(target) + left;
        if (target.startsWith('/'))
            at.clear();
    }
    *resolved = at.isEmpty() ? QByteArrayLiteral("/") : at;
    return true;
}

bool isTrustedFolder(const QByteArray &path, QString *why)
{
    QByteArray real;
    if (!linksAreTrusted(path, &real, why))
        return false;
    struct stat st
    {
    };
    // A folder that does not exist is accepted; any other lstat() error is met again in
    // meetsRules(), which fills in the reason.
    if (::lstat(real.constData(), &st) != 0 && errno == ENOENT)
        return true;
    return meetsRules(real, SettingsRules, why);
}

QString configHome()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is ignored like an unset one.
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    return QDir::homePath() + QStringLiteral("/.config");
}

} // namespace TrustedDirectory
