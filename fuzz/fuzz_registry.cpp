// SPDX-License-Identifier: MIT
// libFuzzer target: the registry reader under the about box's system information button.
//
// Each input is the text of a hive file. The button is pressed on it with the program start
// replaced by a recorder, so nothing an input names is ever run, and the target checks that
// at most one program is started, always the one the registry names (the PATH value, or
// MSINFO32.EXE in the directory of the MSINFO value), by its whole path and with no
// arguments, and that the message comes exactly when nothing starts. The registry calls are
// then made on the same hive directly, with buffers of every size, to check their answers.
//
// Programs are only recorded after the real checks on the file system (a regular file that
// may be executed), so inputs can name real files: "%D%" in an input stands for a directory
// made at start that holds an executable MSINFO32.EXE and an executable "tool".
#include "platform/registry/SysInfo.h"
#include "platform/registry/WinRegistry.h"

#include <QByteArray>
#include <QDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

QByteArray programsDir;

void require(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "system information start broke its contract: %s\n", what);
    std::abort();
}

bool makeExecutable(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0700);
    if (fd < 0)
        return false;
    const char text[] = "#!/bin/false\n";
    const bool written = ::write(fd, text, sizeof text - 1) == sizeof text - 1;
    return ::close(fd) == 0 && written;
}

struct Start
{
    QByteArray path;
    std::vector<QByteArray> argv;
};

// What GetKeyValue gives, or that it threw.
struct Lookup
{
    bool threw = false;
    bool found = false;
    QByteArray value;
};

Lookup lookUp(const char *key, const char *name)
{
    Lookup result;
    HKEY root = HKEY_LOCAL_MACHINE;
    QByteArray keyName = key;
    QByteArray valueName = name;
    try {
        result.found = GetKeyValue(root, keyName, valueName, result.value);
    } catch (const RegistryValueError &) {
        result.threw = true;
    }
    return result;
}

QByteArray local(QByteArray path)
{
    return path.replace('\\', '/');
}

// The registry calls on their own: every answer for a value agrees with its size, and a buffer
// too small is left as it was.
void checkQueries(const char *key, const char *name)
{
    HKEY handle = 0;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        require(handle == 0, "a failed open gave a handle");
        return;
    }
    DWORD size = 0;
    DWORD type = 0;
    const LONG probe = RegQueryValueExA(handle, name, nullptr, &type, nullptr, &size);
    if (probe == ERROR_SUCCESS) {
        std::vector<unsigned char> exact(size + 1, 0xA5);
        DWORD got = size;
        require(RegQueryValueExA(handle, name, nullptr, nullptr, exact.data(), &got) ==
                        ERROR_SUCCESS &&
                    got == size && exact[size] == 0xA5,
                "an exact buffer was not filled exactly");
        if (size > 0) {
            std::vector<unsigned char> small(size, 0x5A);
            got = size - 1;
            require(RegQueryValueExA(handle, name, nullptr, nullptr, small.data(), &got) ==
                            ERROR_MORE_DATA &&
                        got == size,
                    "a small buffer did not give ERROR_MORE_DATA and the size");
            for (const unsigned char byte : small)
                require(byte == 0x5A, "a small buffer was written");
        }
    } else {
        require(probe == ERROR_FILE_NOT_FOUND, "a query failed for another reason");
    }
    HKEY same = 0;
    require(RegOpenKeyExA(handle, "", 0, KEY_READ, &same) == ERROR_SUCCESS,
            "an open key could not be opened again below itself");
    require(RegCloseKey(same) == ERROR_SUCCESS && RegCloseKey(handle) == ERROR_SUCCESS,
            "an open key could not be closed");
    require(RegCloseKey(handle) == ERROR_INVALID_HANDLE, "a key closed twice");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char pattern[] = "/tmp/zozeduv-fuzz-registry.XXXXXX";
    const char *dir = ::mkdtemp(pattern);
    if (dir == nullptr || !makeExecutable(QByteArray(dir) + "/MSINFO32.EXE") ||
        !makeExecutable(QByteArray(dir) + "/tool")) {
        std::perror("the target's programs directory");
        std::exit(1);
    }
    programsDir = dir;
    // Never the user's own hive: the snapshot below answers every call.
    ::setenv("ZOZEDUV_REGISTRY", "/nonexistent/zozeduv-fuzz.reg", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray hive(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    hive.replace("%D%", programsDir);
    const RegistrySnapshot snapshot(hive);

    std::vector<Start> starts;
    int messages = 0;
    StartSysInfo([&messages] { ++messages; },
                 [&starts](const char *path, char *const argv[]) {
                     Start start{path, {}};
                     for (char *const *arg = argv; *arg != nullptr; ++arg)
                         start.argv.emplace_back(*arg);
                     starts.push_back(start);
                     return true;
                 });
    require(starts.size() <= 1, "more than one program started");
    require(messages == (starts.empty() ? 1 : 0), "the message and a start did not exclude");

    const Lookup first = lookUp("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH");
    const Lookup second = lookUp("SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO");
    if (!starts.empty()) {
        const Start &start = starts.front();
        require(!first.threw, "a program started after a value of no bytes");
        const QByteArray named =
            first.found ? local(first.value) : local(second.value + "\\MSINFO32.EXE");
        require(first.found || (!second.threw && second.found), "a program no value names");
        require(start.path == named, "a program other than the one named");
        require(!start.path.contains('\0'), "a path cut at a NUL");
        require(start.argv.size() == 1 && start.argv[0] == start.path,
                "arguments given to the program");
        require(::access(start.path.constData(), X_OK) == 0, "a program that cannot run");
    }

    checkQueries("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH");
    checkQueries("SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO");
    checkQueries("SOFTWARE\\Test", "v");
    checkQueries("", nullptr);
    return 0;
}
