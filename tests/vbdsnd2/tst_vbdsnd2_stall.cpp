// SPDX-License-Identifier: MIT
// The sound library over an output that stops taking sound: a FIFO that nobody reads.
#include "WavTestImages.h"
#include "vbdsnd2.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The library as the program uses it: loaded by name, and let go again.
struct Routines
{
    void *handle = nullptr;
    decltype(&::dsInit2) init2 = nullptr;
    decltype(&::dsCreateRes) createRes = nullptr;
    decltype(&::dsPlay) play = nullptr;
    decltype(&::dsIsPlaying) isPlaying = nullptr;
    decltype(&::dsFree) free = nullptr;
    decltype(&::dsQuit) quit = nullptr;

    bool load()
    {
        handle = ::dlopen(VBDSND2_FILE, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return false;
        init2 = reinterpret_cast<decltype(init2)>(::dlsym(handle, "dsInit2"));
        createRes = reinterpret_cast<decltype(createRes)>(::dlsym(handle, "dsCreateRes"));
        play = reinterpret_cast<decltype(play)>(::dlsym(handle, "dsPlay"));
        isPlaying = reinterpret_cast<decltype(isPlaying)>(::dlsym(handle, "dsIsPlaying"));
        free = reinterpret_cast<decltype(free)>(::dlsym(handle, "dsFree"));
        quit = reinterpret_cast<decltype(quit)>(::dlsym(handle, "dsQuit"));
        return init2 && createRes && play && isPlaying && free && quit;
    }
};

bool mapped(const char *file)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(file);
}

// The longest any one routine may keep its caller: the library's own bounds, with room for a
// busy machine. A routine that waits on the stuck output never returns at all.
constexpr qint64 CallLimitMs = 5000;

} // namespace

class VbDSnd2StallTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void aStalledOutputIsGivenUp();

private:
    QTemporaryDir m_dir;
    int m_reader = -1;
};

void VbDSnd2StallTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    const QByteArray fifo = QFile::encodeName(m_dir.filePath(QStringLiteral("out.wav")));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    // Held open but never read, and as small as a pipe can be: the writer, OpenAL's mixer,
    // is stuck in write() within a few milliseconds of sound.
    m_reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(m_reader >= 0);
    ::fcntl(m_reader, F_SETPIPE_SZ, 4096);
    QFile conf(m_dir.filePath(QStringLiteral("alsoft.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[general]\ndrivers=wave\nchannels=mono\nsample-type=int16\nfrequency=22050\n"
               "[wave]\nfile=" +
               fifo + "\n");
    conf.close();
    qputenv("ALSOFT_CONF", QFile::encodeName(conf.fileName()));
    qputenv("ALSOFT_DRIVERS", "wave");
}

void VbDSnd2StallTest::cleanupTestCase()
{
    // The process ends at once after this, as the program does, with the writer still stuck.
    std::fflush(stdout);
}

void VbDSnd2StallTest::aStalledOutputIsGivenUp()
{
    Routines ds;
    QVERIFY(ds.load());
    QElapsedTimer call;
    qint64 longest = 0;
    const auto timed = [&](auto routine) {
        call.start();
        const auto result = routine();
        longest = qMax(longest, call.elapsed());
        return result;
    };

    QVERIFY(timed([&] { return ds.init2(0, 2); }) != 0);
    const QByteArray image = WavTestImages::pcmImage(WavTestImages::tone(11025 / 2, 11025));
    VbByteArray resource{reinterpret_cast<const unsigned char *>(image.constData()),
                         static_cast<int32_t>(image.size())};
    int32_t handle = timed([&] { return ds.createRes(&resource, 1); });
    QVERIFY(handle > 0);
    QCOMPARE(timed([&] { return ds.play(&handle); }), 1);

    // The mixer stops in the middle of the half-second tone, so the tone never plays to its
    // end; the library says it has ended once it is long overdue.
    QDeadlineTimer guard(60000);
    while (timed([&] { return ds.isPlaying(&handle); }) != 0) {
        QVERIFY2(!guard.hasExpired(), "the clip on a stuck output plays for ever");
        QTest::qSleep(10);
    }
    timed([&] { return ds.free(&handle); });
    timed([&] { return ds.quit(); });

    // The output is given up: the next opening fails at once, so the program beeps instead.
    QCOMPARE(timed([&] { return ds.init2(0, 2); }), 0);
    QCOMPARE(timed([&] { return ds.quit(); }), 0);
    QVERIFY2(longest < CallLimitMs, qPrintable(QString::number(longest)));

    // Letting the library go neither waits for the stuck closing nor takes the code from under
    // it: the file stays loaded.
    call.start();
    QCOMPARE(::dlclose(ds.handle), 0);
    QVERIFY2(call.elapsed() < CallLimitMs, qPrintable(QString::number(call.elapsed())));
    QVERIFY(mapped("libVbDSnd2.so"));

    // Loaded again, it is the same library, still without a device to offer.
    Routines again;
    QVERIFY(again.load());
    QCOMPARE(again.init2(0, 2), 0);
}

int main(int argc, char *argv[])
{
    VbDSnd2StallTest test;
    const int failures = QTest::qExec(&test, argc, argv);
    std::fflush(stdout);
    std::fflush(stderr);
    // A thread of OpenAL's is stuck in write() for as long as the FIFO stays unread; the
    // program never waits for it either.
    ::_exit(failures == 0 ? 0 : 1);
}

#include "tst_vbdsnd2_stall.moc"
