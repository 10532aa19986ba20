// SPDX-License-Identifier: MIT
// Whether a directory is the user's own: nobody else may plant, replace or redirect files there.
#pragma once

#include <QByteArray>
#include <QString>
#include <sys/stat.h>
#include <sys/types.h>

namespace TrustedDirectory {

// What a directory must be. The lock asks for the strictest: the user's own, not writable by
// anyone else at all. The settings and the registry file accept a directory of root's (only
// root could plant anything there) and a group that holds nobody but the user, as a umask of
// 002 makes for the user's private group.
struct Rules
{
    bool rootMayOwn = false;
    mode_t refusedModes = S_IWGRP | S_IWOTH;
    bool privateGroupMayWrite = false;
};

inline constexpr Rules LockRules{false, S_IWGRP | S_IWOTH, false};
inline constexpr Rules SettingsRules{true, S_IWOTH | S_IWGRP, true};

// The directory itself, not followed if it is a symbolic link: it must exist, be a directory,
// and meet the rules. False with the reason in why (a few words, such as "owned by another
// user").
bool meetsRules(const QByteArray &path, const Rules &rules, QString *why);

// Every symbolic link met on the way to path, path's own included, must belong to the user or
// to root; a link of anyone else's could point the user's files anywhere. resolved is the path
// with every link followed, as far as it exists; the part that does not exist yet is kept as
// written. False, with the reason, when a link belongs to someone else or loops.
bool linksAreTrusted(const QByteArray &path, QByteArray *resolved, QString *why);

// Both: the links on the way and the directory they lead to, under SettingsRules. A directory
// that does not exist yet is trusted as far as its links go, since the clock makes it itself.
bool isTrustedFolder(const QByteArray &path, QString *why);

// $XDG_CONFIG_HOME when it is an absolute path, otherwise ~/.config.
QString configHome();

} // namespace TrustedDirectory
