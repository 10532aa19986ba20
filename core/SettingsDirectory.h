// SPDX-License-Identifier: MIT
// Which directory holds zozeduv.ini: the program's own, or the user's configuration directory
// when the program is installed where the user cannot write.
#pragma once

#include <QString>

namespace SettingsDirectory {

// The program's directory when the user can write there, or when it already holds a
// zozeduv.ini the user can write; otherwise <configuration home>/zozeduv, created 0700 when
// missing. When that cannot be made either, the program's directory all the same, so the save
// reports its failure as it would there.
QString choose(const QString &programDirectory);

// $XDG_CONFIG_HOME when it is an absolute path, otherwise ~/.config.
QString configHome();

} // namespace SettingsDirectory
