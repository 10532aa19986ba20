// SPDX-License-Identifier: MIT
// The voice player when there is no sound to be had: every request is one beep, nothing more.
#include "VoiceCapture.h"
#include "core/ClockState.h"
#include "support/FakeClock.h"
#include "voice/VbDSnd2Library.h"
#include "voice/VoicePlayer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int32_t Untouched = 0x5EED;

} // namespace

class TestVoiceNoSound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // First, before any case has loaded the library into this process.
    void loadedAtTheFirstPlaying();
    void everyRequestBeepsOnce_data();
    void everyRequestBeepsOnce();
    void unloadedAgainWithoutADevice();

private:
    QTemporaryDir m_dir;
};

void TestVoiceNoSound::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Only a back end that does not exist is allowed, so OpenAL has no device to open; it reads
    // this once, at its first call, which is why this runs in a process of its own. The empty
    // configuration keeps the machine's own out of it.
    const QString confPath = m_dir.filePath(QStringLiteral("alsoft.conf"));
    QFile conf(confPath);
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.close();
    qputenv("ALSOFT_CONF", QFile::encodeName(confPath));
    qputenv("ALSOFT_DRIVERS", "nosuchdriver");
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("empty"))));
}

void TestVoiceNoSound::init()
{
    clockState() = ClockState{};
}

void TestVoiceNoSound::cleanup()
{
    clockState() = ClockState{};
}

void TestVoiceNoSound::loadedAtTheFirstPlaying()
{
    // Start-up binds the library without loading it; the first playing loads it.
    VbDSnd2Library library{QStringLiteral(VBDSND2_DIR)};
    QVERIFY(!VoiceCapture::mapped(VbDSnd2Library::FileName));
    QCOMPARE(library.dsInit2(0x2a00001, 2), 0); // no device here, but the library is there
    QVERIFY(VoiceCapture::mapped(VbDSnd2Library::FileName));
    QVERIFY(library.isLoaded());
}

void TestVoiceNoSound::everyRequestBeepsOnce_data()
{
    QTest::addColumn<QString>("libraryDir");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<int>("voiceIndex");

    QTest::newRow("no device (ALSOFT_DRIVERS=nosuchdriver)")
        << QStringLiteral(VBDSND2_DIR) << true << 0;
    QTest::newRow("no device, random voice (ALSOFT_DRIVERS=nosuchdriver)")
        << QStringLiteral(VBDSND2_DIR) << true << 2;
    QTest::newRow("library file missing") << m_dir.filePath(QStringLiteral("empty")) << false << 1;
    QTest::newRow("library without dsQuit") << QStringLiteral(INCOMPLETE_DIR) << false << 0;
}

void TestVoiceNoSound::everyRequestBeepsOnce()
{
    QFETCH(QString, libraryDir);
    QFETCH(bool, loads);
    QFETCH(int, voiceIndex);
    FakeClock clock;
    VoiceCapture::EventLoopHost host;
    VbDSnd2Library library(libraryDir);
    VoicePlayer player(library, host, clock);
    QCOMPARE(library.isLoaded(), loads);
    clockState().VoiceIndex = static_cast<int16_t>(voiceIndex);
    clockState().AlarmBuffer = Untouched;
    clockState().ChimeBuffer = Untouched + 1;

    player.PlayVoice();
    QCOMPARE(host.beeps, 1);
    player.PlayVoice();
    QCOMPARE(host.beeps, 2);
    QCOMPARE(player.StartChimeVoice(), false);
    QCOMPARE(host.beeps, 3);

    // Returned at once, without waiting on events, and with both buffers as they were.
    QCOMPARE(host.waits, 0);
    QCOMPARE(clockState().AlarmBuffer, Untouched);
    QCOMPARE(clockState().ChimeBuffer, Untouched + 1);
    QVERIFY(!player.isWaiting());
}

void TestVoiceNoSound::unloadedAgainWithoutADevice()
{
    // Loaded for a playing that found no device, which no dsQuit will follow: let go all the
    // same, with ALSA, which the library loads to keep it quiet.
    VbDSnd2Library library(QStringLiteral(VBDSND2_DIR), nullptr, 100);
    QCOMPARE(library.dsInit2(0x2a00001, 2), 0);
    QVERIFY(VoiceCapture::mapped(VbDSnd2Library::FileName));
    QTRY_VERIFY_WITH_TIMEOUT(!VoiceCapture::mapped(VbDSnd2Library::FileName), 10000);
    QVERIFY(!VoiceCapture::mapped("libopenal.so"));
    QVERIFY(!VoiceCapture::mapped("libasound.so"));
    // And loaded again for the next.
    QCOMPARE(library.dsInit2(0x2a00001, 2), 0);
    QVERIFY(VoiceCapture::mapped(VbDSnd2Library::FileName));
}

QTEST_GUILESS_MAIN(TestVoiceNoSound)

#include "tst_voice_nosound.moc"
