// SPDX-License-Identifier: MIT
// The few Windows registry calls the clock makes, answered from a hive file in regedit's text
// format.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

// Our own stand-ins for the Windows types, so the callers read as they would on Windows.
// A key handle is a plain number: the predefined roots are the well-known values below, and
// every RegOpenKeyExA hands out a fresh number of its own.
using HKEY = std::uintptr_t;
using LONG = int32_t;
using DWORD = uint32_t;

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;
constexpr HKEY HKEY_PERFORMANCE_DATA = 0x80000004u;
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// Access rights are accepted and ignored: the layer only ever reads.
constexpr DWORD KEY_QUERY_VALUE = 0x0001;
constexpr DWORD KEY_SET_VALUE = 0x0002;
constexpr DWORD KEY_CREATE_SUB_KEY = 0x0004;
constexpr DWORD KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr DWORD KEY_NOTIFY = 0x0010;
constexpr DWORD KEY_CREATE_LINK = 0x0020;
constexpr DWORD STANDARD_RIGHTS_READ = 0x00020000;
constexpr DWORD KEY_READ = 0x00020019;
constexpr DWORD KEY_WRITE = 0x00020006;
constexpr DWORD KEY_ALL_ACCESS = 0x000F003F;

// Opens root\subKey (root may be a predefined root or a key opened before). The hive file is
// read again at every call (unless a RegistrySnapshot holds it), and the new handle keeps the
// values the key had at that moment.
// Only HKEY_LOCAL_MACHINE has contents; the other roots have no subkeys.
LONG RegOpenKeyExA(HKEY root, const char *subKey, DWORD options, DWORD samDesired, HKEY *result);

// Windows semantics: *dataSize is the buffer size on the way in and the value's size on the way
// out; a buffer that is too small gives ERROR_MORE_DATA and is left untouched. A null or empty
// valueName is the key's default value (regedit's "@").
LONG RegQueryValueExA(HKEY key, const char *valueName, DWORD *reserved, DWORD *type,
                      unsigned char *data, DWORD *dataSize);

LONG RegCloseKey(HKEY key);

// The hive file the calls read now (see the rule in WinRegistry.cpp), or an empty string when
// there is none and the registry is empty.
QString registryHivePath();

class RegistryHive;

// Holds one reading of the hive for as long as it lives: the calls above, made on this thread
// meanwhile, answer from it and do not read the file again. A lookup that opens several keys
// takes one, so that it reads and parses the file once and sees one version of it. A snapshot
// made while another lives on the same thread shares that one's reading.
class RegistrySnapshot
{
public:
    RegistrySnapshot();
    // Answers from these bytes as if the hive file held them, whatever file there is.
    explicit RegistrySnapshot(const QByteArray &hiveText);
    ~RegistrySnapshot();
    RegistrySnapshot(const RegistrySnapshot &) = delete;
    RegistrySnapshot &operator=(const RegistrySnapshot &) = delete;

private:
    std::shared_ptr<const RegistryHive> m_hive;
    const std::shared_ptr<const RegistryHive> *m_outer;
};
