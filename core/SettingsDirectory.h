// SPDX-License-Identifier: MIT
// Which directory holds zozeduv.ini: the program's own, or the user's configuration directory
// when the program is installed where the user cannot write; and whether that directory can be
// trusted with the user's settings.
#pragma once

#include <QString>

namespace SettingsDirectory {

struct Place
{
    // Where zozeduv.ini is read from and saved to.
    QString directory;
    // The file to start from instead, while the directory holds no zozeduv.ini of its own:
    // the one beside a program installed read-only. Empty when there is none.
    QString seed;
    // Not empty when the directory is in someone else's hands: the clock then reads nothing
    // and saves nothing, and this says why (a few words, such as "owned by another user").
    QString refusal;

    // The one line that says so, at start-up and when a save is refused.
    QString refusalLine(bool atSave) const;
};

// The program's directory when the user can write there, or when it already holds a
// zozeduv.ini the user can write; otherwise <configuration home>/zozeduv, created 0700 when
// missing. When that cannot be made either, the program's directory all the same, so the save
// reports its failure as it would there. The chosen directory must be the user's (or root's),
// writable by nobody else but a group of the user's alone, and reached through no symbolic link
// of another user's; otherwise refusal says which and why.
Place choose(const QString &programDirectory);

// $XDG_CONFIG_HOME when it is an absolute path, otherwise ~/.config.
QString configHome();

} // namespace SettingsDirectory
