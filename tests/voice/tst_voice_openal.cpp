// SPDX-License-Identifier: MIT
// The voice player with the real sound library and OpenAL Soft's wave writer as its device.
#include "VoiceCapture.h"
#include "core/ClockState.h"
#include "support/FakeClock.h"
#include "support/WaveCapture.h"
#include "voice/VbDSnd2Library.h"
#include "voice/VoicePlayer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace VoiceCapture;
using namespace WaveCapture;

namespace {

QByteArray sourceClip(const QString &name)
{
    QFile file(QStringLiteral(VOICE_DIR "/%1.wav").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

class TestVoiceOpenAL : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fixedVoiceReachesTheDevice_data();
    void fixedVoiceReachesTheDevice();
    void randomVoiceGivesBothClips();
    void chimePlaysWithoutBlocking_data();
    void chimePlaysWithoutBlocking();
    void chimeReleasedWhilePlayingStopsIt();
    void chimeHeldWhilePlayVoiceOpensAndQuits();
    void unloadedOnceIdleAndLoadedAgain();

private:
    // The library reports nothing about its device; a clip can only be made while it is open.
    bool libraryIsOpen();
    void pumpUntilSilent(int32_t &buffer);
    // What the writer captured since the last look: the library keeps its device open from
    // one playing to the next, so each playing is the part of the capture written after it.
    Figures capture()
    {
        waitForWrites(m_capture);
        const Figures figures = measureCapture(m_capture, m_mark);
        m_mark = captureSize(m_capture);
        return figures;
    }

    QTemporaryDir m_dir;
    QString m_capture;
    qint64 m_mark = 0;
    Figures m_clips[2];
    FakeClock m_clock;
    EventLoopHost m_host;
    std::unique_ptr<VbDSnd2Library> m_library;
    std::unique_ptr<VoicePlayer> m_player;
};

void TestVoiceOpenAL::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_capture = m_dir.filePath(QStringLiteral("capture.wav"));
    const QString confPath = m_dir.filePath(QStringLiteral("alsoft.conf"));
    QFile conf(confPath);
    QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Text));
    // Point resampling repeats each clip sample twice at the capture's rate, which keeps the
    // clip's energy as it is, so the capture can be compared with the clip itself.
    const QByteArray text = "[general]\ndrivers=wave\nchannels=mono\nsample-type=int16\n"
                            "resampler=point\nfrequency=" +
                            QByteArray::number(CaptureRate) +
                            "\n[wave]\nfile=" + QFile::encodeName(m_capture) + "\n";
    QCOMPARE(conf.write(text), qint64(text.size()));
    conf.close();
    // OpenAL reads both once, at its first call. The machine's default device may be absent, so
    // the wave writer is named in both places.
    qputenv("ALSOFT_CONF", QFile::encodeName(confPath));
    qputenv("ALSOFT_DRIVERS", "wave");

    m_clips[0] = measureClip(sourceClip(QStringLiteral("MIPO01")));
    m_clips[1] = measureClip(sourceClip(QStringLiteral("MIPO02")));
    QVERIFY(m_clips[0].valid && m_clips[1].valid);
    qInfo("MIPO01: %s", describe(m_clips[0]).constData());
    qInfo("MIPO02: %s", describe(m_clips[1]).constData());

    m_library = std::make_unique<VbDSnd2Library>(QStringLiteral(VBDSND2_DIR));
    QVERIFY(m_library->isLoaded());
    m_player = std::make_unique<VoicePlayer>(*m_library, m_host, m_clock);
}

void TestVoiceOpenAL::init()
{
    clockState() = ClockState{};
    m_host.beeps = 0;
    m_host.waits = 0;
    m_mark = captureSize(m_capture);
}

void TestVoiceOpenAL::cleanup()
{
    // A case that let the binding go has it back, in case another follows.
    if (!m_library) {
        m_library = std::make_unique<VbDSnd2Library>(QStringLiteral(VBDSND2_DIR));
        m_player = std::make_unique<VoicePlayer>(*m_library, m_host, m_clock);
    }
    // A failed check can leave the library open; the next case starts from a closed one.
    while (libraryIsOpen())
        m_library->dsQuit();
    clockState() = ClockState{};
}

bool TestVoiceOpenAL::libraryIsOpen()
{
    const QByteArray image = sourceClip(QStringLiteral("MIPO02"));
    SoundResource resource{reinterpret_cast<const unsigned char *>(image.constData()),
                           static_cast<int32_t>(image.size())};
    int32_t probe = m_library->dsCreateRes(resource, 1);
    if (probe == 0)
        return false;
    m_library->dsFree(probe);
    return true;
}

void TestVoiceOpenAL::pumpUntilSilent(int32_t &buffer)
{
    // Only a guard against a clip that never ends; nothing is judged by the time taken.
    QDeadlineTimer guard(10000);
    m_host.waitForEnd(0, 10,
                      [&] { return m_library->dsIsPlaying(buffer) == 0 || guard.hasExpired(); });
    QCOMPARE(m_library->dsIsPlaying(buffer), 0);
}

void TestVoiceOpenAL::fixedVoiceReachesTheDevice_data()
{
    QTest::addColumn<int>("voiceIndex");
    QTest::addColumn<int>("clip");

    QTest::newRow("wave writer, first voice") << 0 << 0;
    QTest::newRow("wave writer, second voice") << 1 << 1;
}

void TestVoiceOpenAL::fixedVoiceReachesTheDevice()
{
    QFETCH(int, voiceIndex);
    QFETCH(int, clip);
    clockState().VoiceIndex = static_cast<int16_t>(voiceIndex);

    for (int playing = 0; playing < 3; ++playing) {
        m_player->PlayVoice();
        const Figures figures = capture();
        qInfo("playing %d: %s", playing, describe(figures).constData());
        QVERIFY2(holdsClip(figures, m_clips[clip]), describe(figures).constData());
        QVERIFY2(!holdsClip(figures, m_clips[1 - clip]), describe(figures).constData());
        QVERIFY(!libraryIsOpen());
    }
    QCOMPARE(m_host.beeps, 0);
    // It waited in the event loop for each clip to end, one wait per playing.
    QCOMPARE(m_host.waits, 3);
}

void TestVoiceOpenAL::randomVoiceGivesBothClips()
{
    clockState().VoiceIndex = 2;
    m_clock.set(QDateTime(QDate(2026, 12, 18), QTime(7, 30, 0, 250)));
    int played[2] = {0, 0};
    for (int playing = 0; playing < 8; ++playing) {
        m_clock.advanceMs(1000);
        // Reseeded from the clock at each pick, so a pick at the same moment tells the clip.
        const int expected = m_player->ChooseClip() == QLatin1String("MIPO01") ? 0 : 1;
        m_player->PlayVoice();
        const Figures figures = capture();
        qInfo("playing %d, MIPO0%d: %s", playing, expected + 1, describe(figures).constData());
        QVERIFY2(holdsClip(figures, m_clips[expected]), describe(figures).constData());
        ++played[expected];
    }
    QVERIFY(played[0] > 0);
    QVERIFY(played[1] > 0);
    QCOMPARE(m_host.beeps, 0);
}

void TestVoiceOpenAL::chimePlaysWithoutBlocking_data()
{
    QTest::addColumn<int>("voiceIndex");
    QTest::addColumn<int>("clip");

    QTest::newRow("wave writer, first voice") << 0 << 0;
    QTest::newRow("wave writer, second voice") << 1 << 1;
}

void TestVoiceOpenAL::chimePlaysWithoutBlocking()
{
    QFETCH(int, voiceIndex);
    QFETCH(int, clip);
    clockState().VoiceIndex = static_cast<int16_t>(voiceIndex);

    QVERIFY(m_player->StartChimeVoice());
    // Back before the clip has ended, and without having waited on events.
    QVERIFY(m_library->dsIsPlaying(clockState().ChimeBuffer) != 0);
    QCOMPARE(m_host.waits, 0);

    pumpUntilSilent(clockState().ChimeBuffer);
    m_player->ReleaseChimeVoice();
    QVERIFY(!libraryIsOpen());

    const Figures figures = capture();
    qInfo("%s", describe(figures).constData());
    QVERIFY2(holdsClip(figures, m_clips[clip]), describe(figures).constData());
    QCOMPARE(m_host.beeps, 0);
}

void TestVoiceOpenAL::chimeReleasedWhilePlayingStopsIt()
{
    clockState().VoiceIndex = 0;
    QVERIFY(m_player->StartChimeVoice());
    const int32_t chime = clockState().ChimeBuffer;
    QVERIFY(m_library->dsIsPlaying(clockState().ChimeBuffer) != 0);

    m_player->ReleaseChimeVoice();

    QVERIFY(!libraryIsOpen());
    QCOMPARE(clockState().ChimeBuffer, chime);
    QCOMPARE(m_library->dsIsPlaying(clockState().ChimeBuffer), 0);
    // The clip stopped at once, with at most its first moments written.
    const Figures figures = capture();
    qInfo("%s", describe(figures).constData());
    QVERIFY(figures.valid);
    QVERIFY2(figures.extent() < m_clips[0].extent() / 2, describe(figures).constData());
}

void TestVoiceOpenAL::chimeHeldWhilePlayVoiceOpensAndQuits()
{
    // The hour's chime holds the library while the alarm or a preview opens and quits it.
    clockState().VoiceIndex = 0;
    QVERIFY(m_player->StartChimeVoice());
    clockState().VoiceIndex = 1;
    m_player->PlayVoice();
    QVERIFY(libraryIsOpen());
    pumpUntilSilent(clockState().ChimeBuffer);
    m_player->ReleaseChimeVoice();
    QVERIFY(!libraryIsOpen());

    // The chime played in full from its start to its release: PlayVoice's dsQuit neither
    // stopped it nor closed the device under it.
    const Figures figures = capture();
    qInfo("%s", describe(figures).constData());
    QVERIFY(figures.valid);
    QVERIFY(std::fabs(figures.extent() - m_clips[0].extent()) <= 0.03);
    // The clip that PlayVoice added on top of the chime's.
    QVERIFY(figures.energy > 1.05 * m_clips[0].energy);
}

void TestVoiceOpenAL::unloadedOnceIdleAndLoadedAgain()
{
    // A binding that lets the library go after 200 ms; the case's own goes first, so that
    // nothing else keeps the library in the process.
    m_player.reset();
    m_library.reset();
    QVERIFY(!mapped(VbDSnd2Library::FileName));
    VbDSnd2Library library(QStringLiteral(VBDSND2_DIR), nullptr, 200);
    VoicePlayer player(library, m_host, m_clock);
    clockState().VoiceIndex = 0;

    // Held by the hour's chime, its clip over, for three times that long: still loaded.
    QVERIFY(player.StartChimeVoice());
    QVERIFY(mapped(VbDSnd2Library::FileName));
    QVERIFY(mapped("libopenal.so"));
    QTRY_VERIFY_WITH_TIMEOUT(library.dsIsPlaying(clockState().ChimeBuffer) == 0, 10000);
    QTest::qWait(600);
    QVERIFY(mapped(VbDSnd2Library::FileName));

    // Let go: the device closes (the writer completes its file) and the library and OpenAL
    // leave the process.
    player.ReleaseChimeVoice();
    QTRY_VERIFY_WITH_TIMEOUT(!mapped(VbDSnd2Library::FileName), 10000);
    QVERIFY(!mapped("libopenal.so"));
    QVERIFY(captureClosed(m_capture));

    // The next playing loads them again, opens a new capture and is heard in it.
    player.PlayVoice();
    QVERIFY(mapped(VbDSnd2Library::FileName));
    m_mark = 0;
    const Figures figures = capture();
    qInfo("%s", describe(figures).constData());
    QVERIFY2(holdsClip(figures, m_clips[0]), describe(figures).constData());
    QCOMPARE(m_host.beeps, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!mapped(VbDSnd2Library::FileName), 10000);
}

QTEST_GUILESS_MAIN(TestVoiceOpenAL)

#include "tst_voice_openal.moc"
