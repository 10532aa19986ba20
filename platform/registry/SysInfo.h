// SPDX-License-Identifier: MIT
// The about box's launcher for the system information tool, found through the registry.
#pragma once

#include "Files.h"
#include "WinRegistry.h"

#include <QByteArray>
#include <functional>
#include <stdexcept>

// Thrown by GetKeyValue for a value that holds no bytes at all: the about box has no way to
// take such a value apart, and StartSysInfo turns it into "unavailable".
class RegistryValueError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads value SubKeyRef of key KeyRoot\KeyName into KeyVal: the text of a REG_SZ (without its
// terminating 0), the number of a REG_DWORD as decimal text. True when the value was read;
// false, with KeyVal empty, when the key or the value is missing or longer than 1023 bytes plus
// a terminator (1024 without one). Throws RegistryValueError for a value of 0 bytes.
bool GetKeyValue(HKEY &KeyRoot, QByteArray &KeyName, QByteArray &SubKeyRef, QByteArray &KeyVal);

// Starts the system information tool named by HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Shared
// Tools\MSINFO "PATH", or else MSINFO32.EXE in the directory named by ...\Shared Tools Location
// "MSINFO". Calls showUnavailable when neither gives a program that starts, or on any error.
// The hive is read once per call. The value's bytes are the program's path as they stand; the
// start goes through spawn.
void StartSysInfo(const std::function<void()> &showUnavailable,
                  const Files::Spawner &spawn = Files::spawnDetached);
