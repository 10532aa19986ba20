// SPDX-License-Identifier: MIT
// The sound library's handle rules, played for real through OpenAL Soft's wave-file writer.
#include "WavTestImages.h"
#include "support/WaveCapture.h"
#include "vbdsnd2.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QVector>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

using namespace WavTestImages;
using namespace WaveCapture;

namespace {

constexpr int ToneSamples = ClipRate / 2; // half a second
constexpr double ToneSeconds = double(ToneSamples) / ClipRate;
// A sample this loud or louder means the writer clipped the sound.
constexpr double FullScale = 32767.0 / 32768.0;

// Holds an image in a block of exactly its size for as long as dsCreateRes needs it.
class Resource
{
public:
    explicit Resource(const QByteArray &image)
        : m_bytes(new unsigned char[static_cast<std::size_t>(image.size())])
    {
        if (!image.isEmpty())
            std::memcpy(m_bytes.get(), image.constData(), static_cast<std::size_t>(image.size()));
        m_array.data = m_bytes.get();
        m_array.length = static_cast<int32_t>(image.size());
    }
    VbByteArray *array() { return &m_array; }

private:
    std::unique_ptr<unsigned char[]> m_bytes;
    VbByteArray m_array{};
};

int32_t createClip(const QByteArray &image)
{
    Resource resource(image);
    // The library copies the samples, so the image is gone before the clip plays.
    return dsCreateRes(resource.array(), 1);
}

// Threads of this process: OpenAL's and the library's own come and go with the device.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

// Waits until the process has only `count` threads, and says whether it came to that.
bool waitForThreads(int count)
{
    QDeadlineTimer guard(5000);
    while (threadCount() > count) {
        if (guard.hasExpired()) {
            qWarning("%d threads, not %d", threadCount(), count);
            return false;
        }
        QTest::qSleep(10);
    }
    return threadCount() == count;
}

// Waits until the writer has closed its file, that is until the library has closed its device.
bool waitForClose(const QString &capture, int timeoutMs = 15000)
{
    QDeadlineTimer guard(timeoutMs);
    while (!captureClosed(capture)) {
        if (guard.hasExpired())
            return false;
        QTest::qSleep(20);
    }
    return true;
}

// Waits for the clip to end and gives how long it played, or a negative time on a time-out. The
// time-out only guards against a clip that never ends; a busy machine may take longer than the
// clip to notice its end, never less.
double secondsUntilStopped(int32_t handle, const QElapsedTimer &sincePlay, int timeoutMs = 60000)
{
    while (dsIsPlaying(&handle) != 0) {
        if (sincePlay.elapsed() > timeoutMs)
            return -1.0;
        QTest::qSleep(2);
    }
    return static_cast<double>(sincePlay.nsecsElapsed()) / 1e9;
}

} // namespace

class VbDSnd2Test : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void globalFocusChangesNothing();
    void goodClipPlays();
    void voiceClipPlays_data();
    void voiceClipPlays();
    void damagedImagesGiveSilentHandles();
    void unknownHandlesAreHarmless();
    void freedHandlesAreHarmless();
    void clipsOfTheSameBytesPlayOnTheirOwn();
    void lastQuitFreesRemainingHandles();
    void nestedInitKeepsTheDeviceOpen();
    void deviceLingersAfterTheLastQuit();
    void deviceClosesAfterTheLinger();
    void exitWhileTheDeviceLingers_data();
    void exitWhileTheDeviceLingers();
    void init();
    void cleanup();

private:
    // What the writer captured since the last look. The device stays open from one case to the
    // next, so each case's sound is the part of the capture written after the case began.
    Figures captured()
    {
        waitForWrites(m_capture);
        const Figures figures = measureCapture(m_capture, m_mark);
        m_mark = captureSize(m_capture);
        return figures;
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_runtimeDir;
    QString m_capture;
    qint64 m_mark = 0;
    int m_threadsWithoutSound = 0; // the process's own, before the library's first device
};

void VbDSnd2Test::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_runtimeDir.isValid());
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeDir.path()));

    m_threadsWithoutSound = threadCount();
    m_capture = m_dir.filePath(QStringLiteral("capture.wav"));
    const QString confPath = m_dir.filePath(QStringLiteral("alsoft.conf"));
    QFile conf(confPath);
    QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Text));
    const QByteArray text = "[general]\n"
                            "drivers=wave\n"
                            "channels=mono\n"
                            "sample-type=int16\n"
                            "frequency=" +
                            QByteArray::number(CaptureRate) +
                            "\n"
                            "[wave]\n"
                            "file=" +
                            QFile::encodeName(m_capture) + "\n";
    QVERIFY(conf.write(text) == text.size());
    conf.close();
    // OpenAL reads its settings once, at its first call, so these must be in place before then.
    qputenv("ALSOFT_CONF", QFile::encodeName(confPath));
    qunsetenv("ALSOFT_DRIVERS");
}

void VbDSnd2Test::init()
{
    m_mark = captureSize(m_capture);
}

void VbDSnd2Test::cleanup()
{
    // A failed check can leave the library open; later cases start from a closed library.
    while (dsQuit() != 0) {
    }
}

void VbDSnd2Test::globalFocusChangesNothing()
{
    // Sound here never follows the focused window, so global focus is always as good as on:
    // the call neither opens a closed library nor silences an open one.
    const QByteArray image = pcmImage(tone(ToneSamples, ClipRate));
    dsSetGlobalFocus(-1);
    QCOMPARE(createClip(image), 0);

    QVERIFY(dsInit2(0, 2) != 0);
    dsSetGlobalFocus(-1);
    int32_t handle = createClip(image);
    QVERIFY(handle > 0);
    dsSetGlobalFocus(0);
    QElapsedTimer sincePlay;
    sincePlay.start();
    QCOMPARE(dsPlay(&handle), 1);
    QVERIFY(secondsUntilStopped(handle, sincePlay) >= ToneSeconds - 0.1);
    QCOMPARE(dsFree(&handle), 1);
    QCOMPARE(dsQuit(), 1);

    const Figures capture = captured();
    QVERIFY(capture.valid);
    QVERIFY2(std::fabs(capture.loudWindows / 100.0 - ToneSeconds) <= 0.05,
             qPrintable(QString::number(capture.loudWindows)));
}

void VbDSnd2Test::goodClipPlays()
{
    QVERIFY(dsInit2(0, 2) != 0);
    int32_t handle = createClip(pcmImage(tone(ToneSamples, ClipRate)));
    QVERIFY(handle > 0);
    QCOMPARE(dsIsPlaying(&handle), 0);

    QElapsedTimer sincePlay;
    sincePlay.start();
    QCOMPARE(dsPlay(&handle), 1);
    QVERIFY(dsIsPlaying(&handle) != 0);
    const double played = secondsUntilStopped(handle, sincePlay);
    qInfo("played for %.3f s", played);
    QVERIFY2(played >= ToneSeconds - 0.1, qPrintable(QString::number(played)));

    // A little silence after the clip so that the capture shows where the sound ends.
    QTest::qSleep(150);
    QCOMPARE(dsFree(&handle), 1);
    QCOMPARE(dsQuit(), 1);

    const Figures capture = captured();
    QVERIFY2(capture.valid, "the capture is missing or not 16-bit mono at the asked rate");
    const double loud = capture.loudWindows / 100.0;
    const double span = capture.lastLoud - capture.firstLoud;
    qInfo("capture %.3f s, sound %.3f s over a span of %.3f s, peak %.0f", capture.seconds, loud,
          span, capture.peak * 32768.0);
    QVERIFY(capture.seconds >= ToneSeconds);
    QVERIFY(std::fabs(loud - ToneSeconds) <= 0.05);
    QVERIFY(std::fabs(span - ToneSeconds) <= 0.05);
    QVERIFY(capture.peak < FullScale);
}

void VbDSnd2Test::voiceClipPlays_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("seconds");
    QTest::newRow("MIPO01") << QStringLiteral("MIPO01.wav") << 8256.0 / ClipRate;
    QTest::newRow("MIPO02") << QStringLiteral("MIPO02.wav") << 3152.0 / ClipRate;
}

void VbDSnd2Test::voiceClipPlays()
{
    QFETCH(QString, name);
    QFETCH(double, seconds);
    QFile file(QStringLiteral(VOICE_DIR "/") + name);
    QVERIFY(file.open(QIODevice::ReadOnly));

    QVERIFY(dsInit2(0, 2) != 0);
    int32_t handle = createClip(file.readAll());
    QElapsedTimer sincePlay;
    sincePlay.start();
    QCOMPARE(dsPlay(&handle), 1);
    const double played = secondsUntilStopped(handle, sincePlay);
    qInfo("played for %.3f s", played);
    QVERIFY2(played >= seconds - 0.1, qPrintable(QString::number(played)));
    dsFree(&handle);
    QCOMPARE(dsQuit(), 1);

    const Figures capture = captured();
    QVERIFY(capture.valid);
    // A voice has quiet moments of its own, so only its extent is held to the clip's length.
    qInfo("sound over %.3f s, %d loud windows", capture.lastLoud - capture.firstLoud,
          capture.loudWindows);
    QVERIFY(capture.loudWindows >= 5);
    QVERIFY(capture.lastLoud - capture.firstLoud <= seconds + 0.05);
}

void VbDSnd2Test::damagedImagesGiveSilentHandles()
{
    QVERIFY(dsInit2(0, 2) != 0);
    const QByteArray good = pcmImage(tone(ToneSamples, ClipRate));
    QByteArray stereo = good;
    putU16(stereo, ChannelsOffset, 2);
    QByteArray lying = good;
    putU32(lying, DataSizeOffset, 0x7FFFFFFF);

    QVector<int32_t> handles;
    handles << createClip(stereo) << createClip(lying) << createClip(good.left(30))
            << createClip(QByteArray());
    VbByteArray nullData{nullptr, 1000};
    handles << dsCreateRes(&nullData, 1);
    Resource negative(good);
    negative.array()->length = -5;
    handles << dsCreateRes(negative.array(), 1);

    for (int32_t handle : handles) {
        QVERIFY(handle > 0);
        QCOMPARE(handles.count(handle), 1);
        QCOMPARE(dsPlay(&handle), 0);
        QCOMPARE(dsIsPlaying(&handle), 0);
    }
    QTest::qSleep(100);
    for (int32_t handle : handles)
        QCOMPARE(dsFree(&handle), 1);
    QCOMPARE(dsCreateRes(nullptr, 1), 0);
    QCOMPARE(dsQuit(), 1);

    const Figures capture = captured();
    QVERIFY(capture.valid);
    QCOMPARE(capture.loudWindows, 0);
}

void VbDSnd2Test::unknownHandlesAreHarmless()
{
    for (int pass = 0; pass < 2; ++pass) {
        // Once with the library closed, once open.
        if (pass == 1)
            QVERIFY(dsInit2(0, 2) != 0);
        for (int32_t handle : {0, -1, 1, 7, 12345, std::numeric_limits<int32_t>::max(),
                               std::numeric_limits<int32_t>::min()}) {
            QCOMPARE(dsPlay(&handle), 0);
            QCOMPARE(dsIsPlaying(&handle), 0);
            QCOMPARE(dsFree(&handle), 0);
        }
        QCOMPARE(dsPlay(nullptr), 0);
        QCOMPARE(dsIsPlaying(nullptr), 0);
        QCOMPARE(dsFree(nullptr), 0);
    }
    QCOMPARE(dsQuit(), 1);
    QCOMPARE(dsQuit(), 0);
    // Closed, there is nowhere to make a clip.
    QCOMPARE(createClip(pcmImage(tone(100, ClipRate))), 0);
}

void VbDSnd2Test::freedHandlesAreHarmless()
{
    QVERIFY(dsInit2(0, 2) != 0);
    int32_t handle = createClip(pcmImage(tone(ToneSamples, ClipRate)));
    QVERIFY(handle > 0);
    const int32_t kept = handle;
    QCOMPARE(dsPlay(&handle), 1);
    QCOMPARE(dsFree(&handle), 1);
    QCOMPARE(handle, kept); // the caller's copy is left as it was
    QCOMPARE(dsIsPlaying(&handle), 0);
    QCOMPARE(dsPlay(&handle), 0);
    QCOMPARE(dsFree(&handle), 0);

    // A new clip never takes a freed clip's handle, so a stale copy cannot reach it.
    int32_t next = createClip(pcmImage(tone(ToneSamples, ClipRate)));
    QVERIFY(next > 0 && next != handle);
    QCOMPARE(dsPlay(&next), 1);
    QCOMPARE(dsFree(&handle), 0);
    QVERIFY(dsIsPlaying(&next) != 0);
    QCOMPARE(dsFree(&next), 1);
    QCOMPARE(dsQuit(), 1);
}

void VbDSnd2Test::clipsOfTheSameBytesPlayOnTheirOwn()
{
    // The library keeps one copy of the samples for every clip of the same bytes: freeing one
    // such clip leaves the other playing, and a clip of other bytes of the same length sounds
    // as its own bytes do, here silent.
    QVERIFY(dsInit2(0, 2) != 0);
    const QByteArray image = pcmImage(tone(ToneSamples, ClipRate));
    int32_t first = createClip(image);
    int32_t second = createClip(image);
    int32_t silent = createClip(pcmImage(QByteArray(ToneSamples, char(128))));
    QVERIFY(first > 0 && second > 0 && silent > 0);
    QElapsedTimer sincePlay;
    sincePlay.start();
    QCOMPARE(dsPlay(&second), 1);
    QCOMPARE(dsFree(&first), 1);
    const double played = secondsUntilStopped(second, sincePlay);
    QVERIFY2(played >= ToneSeconds - 0.1, qPrintable(QString::number(played)));
    sincePlay.restart();
    QCOMPARE(dsPlay(&silent), 1);
    QVERIFY(secondsUntilStopped(silent, sincePlay) >= ToneSeconds - 0.1);
    QTest::qSleep(150);
    QCOMPARE(dsFree(&second), 1);
    QCOMPARE(dsFree(&silent), 1);
    QCOMPARE(dsQuit(), 1);

    const Figures capture = captured();
    QVERIFY(capture.valid);
    qInfo("%s", describe(capture).constData());
    QVERIFY(std::fabs(capture.loudWindows / 100.0 - ToneSeconds) <= 0.05);
}

void VbDSnd2Test::lastQuitFreesRemainingHandles()
{
    QVERIFY(dsInit2(0, 2) != 0);
    int32_t playing = createClip(pcmImage(tone(ToneSamples * 4, ClipRate)));
    int32_t idle = createClip(pcmImage(tone(ToneSamples, ClipRate)));
    QCOMPARE(dsPlay(&playing), 1);
    QVERIFY(dsIsPlaying(&playing) != 0);
    QCOMPARE(dsQuit(), 1);

    for (int32_t *handle : {&playing, &idle}) {
        QCOMPARE(dsIsPlaying(handle), 0);
        QCOMPARE(dsPlay(handle), 0);
        QCOMPARE(dsFree(handle), 0);
    }

    // Nor does reopening bring the old handles back.
    QVERIFY(dsInit2(0, 2) != 0);
    int32_t fresh = createClip(pcmImage(tone(100, ClipRate)));
    QVERIFY(fresh > 0 && fresh != playing && fresh != idle);
    QCOMPARE(dsIsPlaying(&playing), 0);
    QCOMPARE(dsFree(&idle), 0);
    QCOMPARE(dsQuit(), 1);
}

void VbDSnd2Test::nestedInitKeepsTheDeviceOpen()
{
    // The chime holds the library open while another playing opens and quits it.
    QVERIFY(dsInit2(0, 2) != 0);
    int32_t chime = createClip(pcmImage(tone(ToneSamples, ClipRate)));
    QVERIFY(dsInit2(0, 2) != 0);
    QElapsedTimer sincePlay;
    sincePlay.start();
    QCOMPARE(dsPlay(&chime), 1);
    QCOMPARE(dsQuit(), 1);

    QVERIFY(dsIsPlaying(&chime) != 0);
    int32_t other = createClip(pcmImage(tone(100, ClipRate)));
    QVERIFY(other > 0);
    QCOMPARE(dsFree(&other), 1);
    const double played = secondsUntilStopped(chime, sincePlay);
    QVERIFY2(played >= ToneSeconds - 0.1, qPrintable(QString::number(played)));

    QTest::qSleep(150);
    QCOMPARE(dsFree(&chime), 1);
    QCOMPARE(dsQuit(), 1);
    QCOMPARE(dsQuit(), 0);
    QCOMPARE(createClip(pcmImage(tone(100, ClipRate))), 0);

    // Had the inner quit closed the device, the capture would hold none or only part of the tone.
    const Figures capture = captured();
    QVERIFY(capture.valid);
    QVERIFY(std::fabs(capture.loudWindows / 100.0 - ToneSeconds) <= 0.05);
}

void VbDSnd2Test::deviceLingersAfterTheLastQuit()
{
    QVERIFY(dsInit2(0, 2) != 0);
    int32_t first = createClip(pcmImage(tone(ToneSamples, ClipRate)));
    QElapsedTimer sincePlay;
    sincePlay.start();
    QCOMPARE(dsPlay(&first), 1);
    QVERIFY(secondsUntilStopped(first, sincePlay) > 0);
    QCOMPARE(dsQuit(), 1);
    const qint64 afterQuit = captureSize(m_capture);

    // Closed for the caller: nothing can be made or played until the next dsInit2.
    QCOMPARE(createClip(pcmImage(tone(100, ClipRate))), 0);
    QCOMPARE(dsIsPlaying(&first), 0);

    // The writer kept its file and goes on writing: the device was neither closed nor opened
    // again (an opening would have truncated the file).
    QVERIFY(waitForWrites(m_capture, 4096));
    QVERIFY(dsInit2(0, 2) != 0);
    QVERIFY(captureSize(m_capture) > afterQuit);
    QVERIFY(!captureClosed(m_capture));
    int32_t second = createClip(pcmImage(tone(ToneSamples, ClipRate)));
    QVERIFY(second > 0 && second != first);
    sincePlay.restart();
    QCOMPARE(dsPlay(&second), 1);
    QVERIFY(secondsUntilStopped(second, sincePlay) > 0);
    QCOMPARE(dsFree(&second), 1);
    QCOMPARE(dsQuit(), 1);

    // Both tones in the one capture, each whole.
    const Figures capture = captured();
    QVERIFY(capture.valid);
    qInfo("%s", describe(capture).constData());
    QVERIFY(std::fabs(capture.loudWindows / 100.0 - 2 * ToneSeconds) <= 0.1);
    QVERIFY(capture.extent() > 2 * ToneSeconds);
}

void VbDSnd2Test::deviceClosesAfterTheLinger()
{
    // From a closed device: an earlier case may have left it lingering. The device is closed
    // once the writer has closed its file, but the threads that closed it (the library's, and
    // OpenAL's mixer) may still be on their way out, so the count is waited for.
    QVERIFY(dsInit2(0, 2) != 0);
    QCOMPARE(dsQuit(), 1);
    QVERIFY(waitForClose(m_capture));
    QVERIFY(waitForThreads(m_threadsWithoutSound));

    QVERIFY(dsInit2(0, 2) != 0);
    QVERIFY(!captureClosed(m_capture));
    QVERIFY(threadCount() > m_threadsWithoutSound);
    int32_t handle = createClip(pcmImage(tone(ToneSamples, ClipRate)));
    QCOMPARE(dsPlay(&handle), 1);
    QCOMPARE(dsQuit(), 1);

    // The linger passes with no dsInit2: the device closes, and every thread that came with it
    // is gone, the library's own included.
    QVERIFY(waitForClose(m_capture));
    QVERIFY(waitForThreads(m_threadsWithoutSound));
    QCOMPARE(dsIsPlaying(&handle), 0);
    QCOMPARE(dsFree(&handle), 0);
    QCOMPARE(dsQuit(), 0);

    // And it opens again as before, with handles that go on counting.
    QVERIFY(dsInit2(0, 2) != 0);
    int32_t next = createClip(pcmImage(tone(100, ClipRate)));
    QVERIFY(next > handle);
    QCOMPARE(dsFree(&next), 1);
    QCOMPARE(dsQuit(), 1);
}

void VbDSnd2Test::exitWhileTheDeviceLingers_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("quit, the device lingering") << QStringLiteral("linger");
    QTest::newRow("still open, a clip playing") << QStringLiteral("open");
}

void VbDSnd2Test::exitWhileTheDeviceLingers()
{
    QFETCH(QString, how);
    // A process of its own that returns from main: the library's teardown ends its closer and
    // closes the device, so the process exits at once and the writer finishes its file.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString capture = dir.filePath(QStringLiteral("exit.wav"));
    QFile conf(dir.filePath(QStringLiteral("alsoft.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[general]\ndrivers=wave\nchannels=mono\nsample-type=int16\nfrequency=22050\n"
               "[wave]\nfile=" +
               QFile::encodeName(capture) + "\n");
    conf.close();

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ALSOFT_CONF"), conf.fileName());
    env.insert(QStringLiteral("ALSOFT_DRIVERS"), QStringLiteral("wave"));
    probe.setProcessEnvironment(env);
    QElapsedTimer sinceStart;
    sinceStart.start();
    probe.start(QStringLiteral(EXIT_PROBE), {how});
    QVERIFY(probe.waitForFinished(20000));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    QVERIFY2(probe.readAllStandardOutput().contains("played"), "the probe did not play");
    QVERIFY(captureClosed(capture));
}

QTEST_GUILESS_MAIN(VbDSnd2Test)

#include "tst_vbdsnd2.moc"
