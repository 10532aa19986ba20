// SPDX-License-Identifier: MIT
// The about box's system information button on hostile hive files: how long one press takes
// and how much memory it needs. Driven by registry_bench.py, which starts one process per
// hive so that each peak is that hive's own.
#include "platform/registry/SysInfo.h"
#include "registry/HostileHives.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <cstring>

namespace {

// A line "Name:  N kB" of /proc/self/status.
long statusKib(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(name) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Starts the peak resident size afresh from the size now, so that the peak read after the
// presses is theirs and not that of the process's start-up.
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

int usage()
{
    std::fprintf(stderr, "usage: registry_bench --list | --write N FILE | --press FILE PRESSES\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        const QList<HostileHives::Hive> hives = HostileHives::all();
        for (qsizetype i = 0; i < hives.size(); ++i)
            std::printf("%lld %s\n", static_cast<long long>(i), hives[i].name);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--write") == 0) {
        const QList<HostileHives::Hive> hives = HostileHives::all();
        const qsizetype index = QByteArray(argv[2]).toLongLong();
        if (index < 0 || index >= hives.size())
            return usage();
        QFile file(QFile::decodeName(argv[3]));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(hives[index].text) != hives[index].text.size())
            return 1;
        return 0;
    }
    if (argc != 4 || std::strcmp(argv[1], "--press") != 0)
        return usage();

    qputenv("ZOZEDUV_REGISTRY", argv[2]);
    const int presses = QByteArray(argv[3]).toInt();
    // Nothing is run: the start is recorded, as the button would make it.
    int started = 0;
    int messages = 0;
    const Files::Spawner record = [&started](const char *, char *const[]) {
        ++started;
        return true;
    };
    if (!resetPeak()) {
        std::fprintf(stderr, "cannot reset the peak resident size\n");
        return 1;
    }
    const long before = statusKib("VmRSS");
    for (int i = 0; i < presses; ++i) {
        QElapsedTimer timer;
        timer.start();
        StartSysInfo([&messages] { ++messages; }, record);
        std::printf("press_ms %.3f\n", static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("peak_kib %ld\nstarted %d\nmessages %d\n", statusKib("VmHWM") - before, started,
                messages);
    return 0;
}
