// SPDX-License-Identifier: MIT
// The voice player's calls into the sound library, in order, with the recording fakes.
#include "core/ClockState.h"
#include "support/FakeClock.h"
#include "support/FakeSoundLibrary.h"
#include "support/FakeWindows.h"
#include "voice/SoundLibrary.h"
#include "voice/VoiceHost.h"
#include "voice/VoicePlayer.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <functional>

namespace {

constexpr int32_t Untouched = 0x5EED;

QByteArray sourceClip(const char *name)
{
    QFile file(QStringLiteral(VOICE_DIR "/%1.wav").arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Which of the clock's fields a reference points at: the player must hand the library the
// field itself, not a copy of it.
QString fieldName(const int32_t &buffer)
{
    if (&buffer == &clockState().AlarmBuffer)
        return QStringLiteral("AlarmBuffer");
    if (&buffer == &clockState().ChimeBuffer)
        return QStringLiteral("ChimeBuffer");
    return QStringLiteral("a copy");
}

// Writes every call, with the arguments the fake leaves out, into one log shared with the host,
// and lets the fake decide what the library answers.
class RecordingLibrary final : public SoundLibrary
{
public:
    RecordingLibrary(FakeSoundLibrary &fake, QStringList &log) : m_fake(fake), m_log(log)
    {
        m_clips[0] = sourceClip("MIPO01");
        m_clips[1] = sourceClip("MIPO02");
    }

    int32_t dsInit2(int32_t windowHandle, int32_t flags) override
    {
        m_log << QStringLiteral("dsInit2 %1 %2").arg(windowHandle, 0, 16).arg(flags);
        return m_fake.dsInit2(windowHandle, flags);
    }
    void dsSetGlobalFocus(int32_t on) override
    {
        m_log << QStringLiteral("dsSetGlobalFocus %1").arg(on);
        m_fake.dsSetGlobalFocus(on);
    }
    int32_t dsCreateRes(SoundResource &resource, int16_t flags) override
    {
        const QByteArray image(reinterpret_cast<const char *>(resource.data), resource.length);
        const QString clip = image == m_clips[0]   ? QStringLiteral("MIPO01")
                             : image == m_clips[1] ? QStringLiteral("MIPO02")
                                                   : QStringLiteral("an unknown image");
        const int32_t handle = m_fake.dsCreateRes(resource, flags);
        m_log << QStringLiteral("dsCreateRes %1 %2 -> %3").arg(clip).arg(flags).arg(handle);
        return handle;
    }
    void dsPlay(int32_t &buffer) override
    {
        m_log << QStringLiteral("dsPlay %1=%2").arg(fieldName(buffer)).arg(buffer);
        m_fake.dsPlay(buffer);
    }
    int32_t dsIsPlaying(int32_t &buffer) override
    {
        const int32_t playing = m_fake.dsIsPlaying(buffer);
        m_log << QStringLiteral("dsIsPlaying %1=%2 -> %3")
                     .arg(fieldName(buffer))
                     .arg(buffer)
                     .arg(playing);
        return playing;
    }
    void dsFree(int32_t &buffer) override
    {
        m_log << QStringLiteral("dsFree %1=%2").arg(fieldName(buffer)).arg(buffer);
        m_fake.dsFree(buffer);
    }
    void dsQuit() override
    {
        m_log << QStringLiteral("dsQuit");
        m_fake.dsQuit();
    }

private:
    FakeSoundLibrary &m_fake;
    QStringList &m_log;
    QByteArray m_clips[2];
};

// The fake windows as the player's host, with each event pump written into the shared log.
class RecordingHost final : public VoiceHost
{
public:
    RecordingHost(FakeWindows &windows, QStringList &log) : m_windows(windows), m_log(log) {}

    int32_t soundWindowHandle() override { return m_windows.soundWindowHandle(); }
    void beep() override
    {
        m_log << QStringLiteral("beep");
        m_windows.beep();
    }
    void waitForEnd(int firstCheckMs, int pollMs, const std::function<bool()> &ended) override
    {
        // When the wait looks is judged by what it does on a clock (callerHeldForTheClip).
        m_log << QStringLiteral("wait");
        m_windows.waitForEnd(firstCheckMs, pollMs, [&] {
            m_log << QStringLiteral("events");
            return ended();
        });
    }

private:
    FakeWindows &m_windows;
    QStringList &m_log;
};

// A clock that counts its readings: the random voice reads it, nothing else in the player does.
class CountingClock final : public Clock
{
public:
    CountingClock(const FakeClock &inner, QStringList &log) : m_inner(inner), m_log(log) {}
    QDateTime now() const override
    {
        ++reads;
        m_log << QStringLiteral("clock read");
        return m_inner.now();
    }
    mutable int reads = 0;

private:
    const FakeClock &m_inner;
    QStringList &m_log;
};

// One player with its fakes, the library's answers and the host's pumps in one log.
struct Rig
{
    QStringList log;
    FakeClock clock;
    CountingClock countingClock{clock, log};
    FakeWindows windows;
    FakeSoundLibrary fake;
    RecordingLibrary library{fake, log};
    RecordingHost host{windows, log};
    VoicePlayer player{library, host, countingClock};

    QString windowHandle() const
    {
        return QString::number(const_cast<FakeWindows &>(windows).soundWindowHandle(), 16);
    }
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &line : log)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }
    QStringList clipsCreated() const
    {
        QStringList clips;
        for (const QString &line : log) {
            if (line.startsWith(QStringLiteral("dsCreateRes ")))
                clips << line.section(QLatin1Char(' '), 1, 1);
        }
        return clips;
    }
};

} // namespace

class TestVoicePlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void playVoiceCallOrder_data();
    void playVoiceCallOrder();
    void chimePairCallOrder_data();
    void chimePairCallOrder();
    void chimeOverlapsPlayVoice();
    void fixedVoiceEveryTime_data();
    void fixedVoiceEveryTime();
    void randomVoiceHalfAndHalf_data();
    void randomVoiceHalfAndHalf();
    void randomVoiceReseedsAtEveryPick();
    void cannotOpenBeepsOnly_data();
    void cannotOpenBeepsOnly();
    void requestDuringWait_data();
    void requestDuringWait();
    void callerHeldForTheClip_data();
    void callerHeldForTheClip();
    void clipLength_data();
    void clipLength();
};

void TestVoicePlayer::initTestCase()
{
    // Without the committed clips every identification below would read "an unknown image".
    QCOMPARE(sourceClip("MIPO01").size(), 8300);
    QCOMPARE(sourceClip("MIPO02").size(), 3196);
}

void TestVoicePlayer::init()
{
    clockState() = ClockState{};
}

void TestVoicePlayer::cleanup()
{
    clockState() = ClockState{};
}

void TestVoicePlayer::playVoiceCallOrder_data()
{
    QTest::addColumn<int>("voiceIndex");
    QTest::addColumn<int>("polls");
    QTest::addColumn<QString>("clip");

    QTest::newRow("first voice") << 0 << 3 << "MIPO01";
    QTest::newRow("second voice") << 1 << 3 << "MIPO02";
    QTest::newRow("buffer that never plays") << 0 << 0 << "MIPO01";
    QTest::newRow("long clip") << 1 << 40 << "MIPO02";
    QTest::newRow("random voice") << 2 << 3 << "";
}

void TestVoicePlayer::playVoiceCallOrder()
{
    QFETCH(int, voiceIndex);
    QFETCH(int, polls);
    QFETCH(QString, clip);
    Rig rig;
    rig.fake.pollsPerClip = polls;
    clockState().VoiceIndex = static_cast<int16_t>(voiceIndex);
    clockState().ChimeBuffer = Untouched;
    int eventsWhileOpen = 0;
    rig.windows.onEvents = [&] { eventsWhileOpen += rig.fake.openCount; };

    rig.player.PlayVoice();

    QStringList expected{QStringLiteral("dsInit2 %1 2").arg(rig.windowHandle()),
                         QStringLiteral("dsSetGlobalFocus -1")};
    if (clip.isEmpty()) {
        // The random pick comes after the focus; which clip it gave is checked elsewhere.
        expected << QStringLiteral("clock read");
        clip = rig.clipsCreated().value(0);
        QVERIFY(clip == QLatin1String("MIPO01") || clip == QLatin1String("MIPO02"));
    }
    expected << QStringLiteral("dsCreateRes %1 1 -> 1").arg(clip)
             << QStringLiteral("dsPlay AlarmBuffer=1");
    // Asked once as it starts; a clip that plays is waited for in one loop that lets events run
    // and asks the library at each check until it ends. A buffer that does not play is done
    // once the pending events have run.
    expected << QStringLiteral("dsIsPlaying AlarmBuffer=1 -> %1").arg(polls > 0 ? 1 : 0)
             << QStringLiteral("wait");
    for (int i = 1; i < polls; ++i)
        expected << QStringLiteral("events") << QStringLiteral("dsIsPlaying AlarmBuffer=1 -> 1");
    expected << QStringLiteral("events") << QStringLiteral("dsIsPlaying AlarmBuffer=1 -> 0")
             << QStringLiteral("dsFree AlarmBuffer=1") << QStringLiteral("dsQuit");
    QCOMPARE(rig.log, expected);
    QCOMPARE(eventsWhileOpen, std::max(polls, 1));
    QCOMPARE(rig.fake.openCount, 0);
    QVERIFY(rig.fake.live.empty());
    QCOMPARE(clockState().AlarmBuffer, 1); // keeps the last handle
    QCOMPARE(clockState().ChimeBuffer, Untouched);
    QCOMPARE(rig.windows.beeps, 0);
    QVERIFY(!rig.player.isWaiting());
}

void TestVoicePlayer::chimePairCallOrder_data()
{
    QTest::addColumn<int>("voiceIndex");
    QTest::addColumn<QString>("clip");

    QTest::newRow("first voice") << 0 << "MIPO01";
    QTest::newRow("second voice") << 1 << "MIPO02";
    QTest::newRow("random voice") << 2 << "";
}

void TestVoicePlayer::chimePairCallOrder()
{
    QFETCH(int, voiceIndex);
    QFETCH(QString, clip);
    Rig rig;
    clockState().VoiceIndex = static_cast<int16_t>(voiceIndex);
    clockState().AlarmBuffer = Untouched;
    int pumps = 0;
    rig.windows.onEvents = [&] { ++pumps; };

    QVERIFY(rig.player.StartChimeVoice());

    QStringList started{QStringLiteral("dsInit2 %1 2").arg(rig.windowHandle()),
                        QStringLiteral("dsSetGlobalFocus -1")};
    if (clip.isEmpty()) {
        started << QStringLiteral("clock read");
        clip = rig.clipsCreated().value(0);
        QVERIFY(clip == QLatin1String("MIPO01") || clip == QLatin1String("MIPO02"));
    }
    started << QStringLiteral("dsCreateRes %1 1 -> 1").arg(clip)
            << QStringLiteral("dsPlay ChimeBuffer=1");
    QCOMPARE(rig.log, started);
    QCOMPARE(clockState().ChimeBuffer, 1);
    // Returned with the clip still to play in full and the library open for it.
    QCOMPARE(rig.fake.live.at(1), rig.fake.pollsPerClip);
    QCOMPARE(rig.fake.openCount, 1);
    QCOMPARE(pumps, 0);

    rig.player.ReleaseChimeVoice();

    // Freed while it still plays, without asking.
    const QStringList released{QStringLiteral("dsFree ChimeBuffer=1"), QStringLiteral("dsQuit")};
    QCOMPARE(rig.log, started + released);
    QCOMPARE(rig.fake.openCount, 0);
    QVERIFY(rig.fake.live.empty());
    QCOMPARE(clockState().AlarmBuffer, Untouched);
    QCOMPARE(rig.windows.beeps, 0);
}

void TestVoicePlayer::chimeOverlapsPlayVoice()
{
    // The chime holds the library open while an alarm or a preview plays and quits it.
    Rig rig;
    QVERIFY(rig.player.StartChimeVoice());
    rig.player.PlayVoice();
    QCOMPARE(rig.fake.openCount, 1);
    QCOMPARE(rig.fake.live.count(clockState().ChimeBuffer), 1u);
    rig.player.ReleaseChimeVoice();

    QCOMPARE(rig.fake.openCount, 0);
    QVERIFY(rig.fake.live.empty());
    QCOMPARE(clockState().ChimeBuffer, 1);
    QCOMPARE(clockState().AlarmBuffer, 2);
    QCOMPARE(rig.count(QStringLiteral("dsFree ChimeBuffer=1")), 1);
    QCOMPARE(rig.count(QStringLiteral("dsFree AlarmBuffer=2")), 1);
    QVERIFY(!rig.fake.calls.join(QLatin1Char('\n')).contains(QStringLiteral("freed buffer")));
}

void TestVoicePlayer::fixedVoiceEveryTime_data()
{
    QTest::addColumn<int>("voiceIndex");
    QTest::addColumn<QString>("clip");

    QTest::newRow("first voice") << 0 << "MIPO01";
    QTest::newRow("second voice") << 1 << "MIPO02";
}

void TestVoicePlayer::fixedVoiceEveryTime()
{
    QFETCH(int, voiceIndex);
    QFETCH(QString, clip);
    Rig rig;
    rig.fake.pollsPerClip = 0;
    clockState().VoiceIndex = static_cast<int16_t>(voiceIndex);

    constexpr int Playings = 60;
    for (int i = 0; i < Playings; ++i) {
        rig.clock.advanceMs(997);
        if (i % 2 == 0) {
            rig.player.PlayVoice();
        } else {
            QVERIFY(rig.player.StartChimeVoice());
            rig.player.ReleaseChimeVoice();
        }
        QCOMPARE(rig.player.ChooseClip(), clip);
    }
    QCOMPARE(rig.clipsCreated(), QStringList(Playings, clip));
    // A fixed voice draws nothing, so it has no need of the clock.
    QCOMPARE(rig.countingClock.reads, 0);
}

void TestVoicePlayer::randomVoiceHalfAndHalf_data()
{
    QTest::addColumn<int>("voiceIndex");
    QTest::addColumn<qint64>("stepMs");

    QTest::newRow("random voice, previews 10 ms apart") << 2 << qint64(10);
    QTest::newRow("random voice, alarm seconds") << 2 << qint64(1000);
    QTest::newRow("random voice, hourly chimes") << 2 << qint64(3600 * 1000);
    QTest::newRow("random voice, daily greetings") << 2 << qint64(24 * 3600 * 1000);
    QTest::newRow("out-of-range 3 is random too") << 3 << qint64(1000);
    QTest::newRow("out-of-range -1 is random too") << -1 << qint64(1000);
}

void TestVoicePlayer::randomVoiceHalfAndHalf()
{
    QFETCH(int, voiceIndex);
    QFETCH(qint64, stepMs);
    Rig rig;
    rig.fake.pollsPerClip = 0;
    rig.clock.set(QDateTime(QDate(2026, 12, 18), QTime(7, 30, 0, 123)));
    clockState().VoiceIndex = static_cast<int16_t>(voiceIndex);

    constexpr int Playings = 1000;
    for (int i = 0; i < Playings; ++i) {
        rig.clock.advanceMs(stepMs);
        if (i % 2 == 0) {
            rig.player.PlayVoice();
        } else {
            QVERIFY(rig.player.StartChimeVoice());
            rig.player.ReleaseChimeVoice();
        }
    }
    const QStringList clips = rig.clipsCreated();
    QCOMPARE(clips.size(), Playings);
    const auto first = clips.count(QStringLiteral("MIPO01"));
    const auto second = clips.count(QStringLiteral("MIPO02"));
    QCOMPARE(first + second, Playings);
    // Chosen afresh at each playing: the clip changes between neighbours about half the time.
    int changes = 0;
    for (int i = 1; i < clips.size(); ++i)
        changes += clips[i] != clips[i - 1] ? 1 : 0;
    qInfo("MIPO01 %lld, MIPO02 %lld, %d changes", qlonglong(first), qlonglong(second), changes);
    // Six standard deviations either side of a fair coin's 500.
    QVERIFY2(first >= 400 && first <= 600, qPrintable(QString::number(first)));
    QVERIFY2(changes >= 400 && changes <= 600, qPrintable(QString::number(changes)));
    QCOMPARE(rig.countingClock.reads, Playings);
}

void TestVoicePlayer::randomVoiceReseedsAtEveryPick()
{
    // Reseeded from the clock at every pick, picks at one moment agree; a generator seeded only
    // once would go on drawing and soon disagree.
    Rig rig;
    clockState().VoiceIndex = 2;
    QStringList seen;
    for (int moment = 0; moment < 40; ++moment) {
        rig.clock.advanceMs(1237);
        const QString clip = rig.player.ChooseClip();
        for (int again = 0; again < 8; ++again)
            QCOMPARE(rig.player.ChooseClip(), clip);
        seen << clip;
    }
    QVERIFY(seen.contains(QStringLiteral("MIPO01")));
    QVERIFY(seen.contains(QStringLiteral("MIPO02")));
}

void TestVoicePlayer::cannotOpenBeepsOnly_data()
{
    QTest::addColumn<bool>("chime");
    QTest::addColumn<int>("voiceIndex");

    QTest::newRow("PlayVoice, first voice") << false << 0;
    QTest::newRow("PlayVoice, random voice") << false << 2;
    QTest::newRow("StartChimeVoice, second voice") << true << 1;
    QTest::newRow("StartChimeVoice, random voice") << true << 2;
}

void TestVoicePlayer::cannotOpenBeepsOnly()
{
    QFETCH(bool, chime);
    QFETCH(int, voiceIndex);
    Rig rig;
    rig.fake.opens = false;
    clockState().VoiceIndex = static_cast<int16_t>(voiceIndex);
    clockState().AlarmBuffer = Untouched;
    clockState().ChimeBuffer = Untouched + 1;

    constexpr int Requests = 3;
    for (int i = 0; i < Requests; ++i) {
        if (chime)
            QCOMPARE(rig.player.StartChimeVoice(), false);
        else
            rig.player.PlayVoice();
    }

    QStringList expected;
    for (int i = 0; i < Requests; ++i)
        expected << QStringLiteral("dsInit2 %1 2").arg(rig.windowHandle())
                 << QStringLiteral("beep");
    QCOMPARE(rig.log, expected);
    QCOMPARE(rig.windows.beeps, Requests);
    QCOMPARE(clockState().AlarmBuffer, Untouched);
    QCOMPARE(clockState().ChimeBuffer, Untouched + 1);
    // No clip was chosen, so no random number was drawn.
    QCOMPARE(rig.countingClock.reads, 0);
    QVERIFY(!rig.player.isWaiting());
}

enum class Nested
{
    PlayVoice,
    ChimeStartThenRelease,
};
Q_DECLARE_METATYPE(Nested)

void TestVoicePlayer::requestDuringWait_data()
{
    QTest::addColumn<Nested>("nested");
    QTest::addColumn<int>("atPump"); // which pump of the outer wait asks, -1 for every one
    QTest::addColumn<int>("voiceIndex");

    QTest::newRow("preview pressed again at once") << Nested::PlayVoice << 0 << 0;
    QTest::newRow("alarm second in every pump") << Nested::PlayVoice << -1 << 2;
    QTest::newRow("request in the wait's last pump") << Nested::PlayVoice << 3 << 1;
    QTest::newRow("hour's chime held across the wait") << Nested::ChimeStartThenRelease << 1 << 0;
    QTest::newRow("chime ends after the clip") << Nested::ChimeStartThenRelease << 3 << 2;
}

void TestVoicePlayer::requestDuringWait()
{
    QFETCH(Nested, nested);
    QFETCH(int, atPump);
    QFETCH(int, voiceIndex);
    Rig rig;
    rig.fake.pollsPerClip = 4; // the check as it starts, then pumps 0 to 3, the last at its end
    clockState().VoiceIndex = static_cast<int16_t>(voiceIndex);
    int pump = 0;
    bool chimeHeld = false;
    int chimeStarts = 0;
    rig.windows.onEvents = [&] {
        const int current = pump++;
        if (atPump >= 0 && current != atPump)
            return;
        if (nested == Nested::PlayVoice) {
            rig.player.PlayVoice();
        } else {
            QVERIFY(rig.player.StartChimeVoice());
            chimeHeld = true;
            ++chimeStarts;
        }
    };

    rig.player.PlayVoice();
    rig.windows.onEvents = nullptr;
    if (chimeHeld)
        rig.player.ReleaseChimeVoice();

    QCOMPARE(pump, 4);
    // The outer wait polled its own clip to the end, never one that had been freed.
    QCOMPARE(rig.count(QStringLiteral("dsIsPlaying AlarmBuffer=1 ")), 5);
    QCOMPARE(rig.count(QStringLiteral("dsIsPlaying ")), 5);
    QVERIFY(!rig.fake.calls.join(QLatin1Char('\n')).contains(QStringLiteral("freed buffer")));
    // Every buffer created was freed, and every opening shut.
    QCOMPARE(rig.count(QStringLiteral("dsCreateRes ")), rig.count(QStringLiteral("dsFree ")));
    QCOMPARE(rig.count(QStringLiteral("dsInit2 ")), rig.count(QStringLiteral("dsQuit")));
    QVERIFY(rig.fake.live.empty());
    QCOMPARE(rig.fake.openCount, 0);
    QCOMPARE(rig.windows.beeps, 0);
    if (nested == Nested::PlayVoice) {
        // Ignored whole: the outer playing is the only one.
        QCOMPARE(rig.count(QStringLiteral("dsInit2 ")), 1);
        QCOMPARE(clockState().AlarmBuffer, 1);
    } else {
        QCOMPARE(chimeStarts, 1);
        QCOMPARE(rig.count(QStringLiteral("dsPlay ChimeBuffer=2")), 1);
        QCOMPARE(rig.count(QStringLiteral("dsFree ChimeBuffer=2")), 1);
        QCOMPARE(rig.count(QStringLiteral("dsFree AlarmBuffer=1")), 1);
    }

    // Once the wait is over, the next request plays again.
    QVERIFY(!rig.player.isWaiting());
    const auto before = rig.log.size();
    rig.player.PlayVoice();
    QVERIFY(rig.log.size() > before);
    QCOMPARE(rig.log.at(before), QStringLiteral("dsInit2 %1 2").arg(rig.windowHandle()));
    QCOMPARE(rig.log.last(), QStringLiteral("dsQuit"));
    QCOMPARE(rig.fake.openCount, 0);
}

namespace {

// A host whose wait runs on a clock of its own: each check falls when the player asked for it,
// and no real time passes.
class TimedHost final : public VoiceHost
{
public:
    double nowMs = 0;
    int32_t soundWindowHandle() override { return 1; }
    void beep() override {}
    void waitForEnd(int firstCheckMs, int pollMs, const std::function<bool()> &ended) override
    {
        nowMs += firstCheckMs;
        while (!ended())
            nowMs += std::max(pollMs, 1);
    }
};

// A library whose clip plays on the host's clock for its length and a latency, as a device
// with a buffer of its own reports the end a little after the last sample.
class TimedLibrary final : public SoundLibrary
{
public:
    TimedLibrary(const TimedHost &host, double latencyMs) : m_host(host), m_latencyMs(latencyMs) {}
    double endMs = 0;
    int asksBeforeTheClipsLength = 0;
    double clipEndMs = 0;

    int32_t dsInit2(int32_t, int32_t) override { return 1; }
    void dsSetGlobalFocus(int32_t) override {}
    int32_t dsCreateRes(SoundResource &resource, int16_t) override
    {
        // 8-bit mono: the samples follow the 44 bytes of the header.
        m_lengthMs = (resource.length - 44) * 1000.0 / 11025;
        return 1;
    }
    void dsPlay(int32_t &) override
    {
        clipEndMs = m_host.nowMs + m_lengthMs;
        endMs = clipEndMs + m_latencyMs;
    }
    int32_t dsIsPlaying(int32_t &) override
    {
        if (m_host.nowMs < clipEndMs)
            ++asksBeforeTheClipsLength;
        return m_host.nowMs < endMs ? 1 : 0;
    }
    void dsFree(int32_t &) override {}
    void dsQuit() override {}

private:
    const TimedHost &m_host;
    double m_latencyMs;
    double m_lengthMs = 0;
};

} // namespace

void TestVoicePlayer::callerHeldForTheClip_data()
{
    QTest::addColumn<int>("voiceIndex");
    QTest::addColumn<double>("latencyMs");

    QTest::newRow("first voice") << 0 << 0.0;
    QTest::newRow("second voice") << 1 << 0.0;
    QTest::newRow("first voice, the end told 40 ms late") << 0 << 40.0;
    QTest::newRow("second voice, the end told 3 ms late") << 1 << 3.0;
}

void TestVoicePlayer::callerHeldForTheClip()
{
    QFETCH(int, voiceIndex);
    QFETCH(double, latencyMs);
    clockState().VoiceIndex = static_cast<int16_t>(voiceIndex);
    FakeClock clock;
    TimedHost host;
    TimedLibrary library(host, latencyMs);
    VoicePlayer player(library, host, clock);

    player.PlayVoice();

    // Not before the library has told the end, and at most a few milliseconds after it.
    QVERIFY2(host.nowMs >= library.endMs, qPrintable(QString::number(host.nowMs)));
    QVERIFY2(host.nowMs <= library.endMs + 5, qPrintable(QString::number(host.nowMs)));
    // While the clip plays the library is asked only as it starts, not over and over.
    QCOMPARE(library.asksBeforeTheClipsLength, 1);
}

namespace {

// A WAV image of the clips' format around `samples` sample bytes, with an optional chunk
// before the data and a data size that may differ from what follows.
QByteArray wavImage(int samples, uint32_t rate, const QByteArray &extraChunk = {},
                    int statedSize = -1)
{
    auto u32 = [](uint32_t v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = char((v >> (8 * i)) & 0xff);
        return b;
    };
    QByteArray fmt =
        QByteArray::fromHex("01000100") + u32(rate) + u32(rate) + QByteArray::fromHex("01000800");
    QByteArray body = "WAVE" + QByteArray("fmt ") + u32(16) + fmt + extraChunk + "data" +
                      u32(statedSize < 0 ? uint32_t(samples) : uint32_t(statedSize)) +
                      QByteArray(samples, char(128));
    return "RIFF" + u32(uint32_t(body.size())) + body;
}

} // namespace

void TestVoicePlayer::clipLength_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("ms");

    QTest::newRow("MIPO01, 8256 samples at 11025 Hz") << sourceClip("MIPO01") << 749;
    QTest::newRow("MIPO02, 3152 samples at 11025 Hz") << sourceClip("MIPO02") << 286;
    QTest::newRow("exactly one second") << wavImage(11025, 11025) << 1000;
    QTest::newRow("one sample rounds up") << wavImage(1, 11025) << 1;
    QTest::newRow("no samples") << wavImage(0, 11025) << 0;
    QTest::newRow("an odd-sized chunk before the data")
        << wavImage(2205, 22050, QByteArray("LIST") + QByteArray::fromHex("0300000061626300"))
        << 100;
    QTest::newRow("data size past the image's end counts what is there")
        << wavImage(1103, 11025, {}, 1000000) << 101;
    QTest::newRow("a rate of 0") << wavImage(100, 0) << 0;
    QTest::newRow("not a WAV image") << QByteArray::fromHex("4d54686400000006") << 0;
    QTest::newRow("cut off in the header") << sourceClip("MIPO01").left(30) << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void TestVoicePlayer::clipLength()
{
    QFETCH(QByteArray, image);
    QFETCH(int, ms);
    QCOMPARE(VoicePlayer::clipLengthMs(image), ms);
}

QTEST_GUILESS_MAIN(TestVoicePlayer)

#include "tst_voiceplayer.moc"
