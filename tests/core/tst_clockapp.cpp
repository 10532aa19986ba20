// SPDX-License-Identifier: MIT
// Start-up in its fixed order, the tick's texts, and the exit that saves first.
#include "app/ClockApp.h"
#include "core/ClockState.h"
#include "support/CleanStart.h"
#include "support/FakeClock.h"
#include "support/FakeSoundLibrary.h"
#include "support/FakeWindows.h"
#include "timekeeping/ClockTick.h"
#include "voice/SoundLibrary.h"
#include "voice/VoicePlayer.h"

#include <QFile>
#include <QTest>

namespace {

// One log of start-up as a whole: every call into the windows with the texts written into the
// labels, every call into the sound library, and the moment the tick begins, which shows as
// "tick started" before the first call that finds the timer running.
class StartLog
{
public:
    QStringList lines;
    const ClockTick *tick = nullptr;

    void add(const QString &line)
    {
        if (!m_tickSeen && tick != nullptr && tick->isActive()) {
            m_tickSeen = true;
            lines << QStringLiteral("tick started");
        }
        lines << line;
    }

private:
    bool m_tickSeen = false;
};

// The fake windows, with each call written into the start-up log.
class LoggingWindows final : public ClockWindows
{
public:
    LoggingWindows(FakeWindows &inner, StartLog &log) : m_inner(inner), m_log(log) {}

    void setTopMostChecked(bool checked) override
    {
        m_log.add(QStringLiteral("topMostChecked=%1").arg(checked));
        m_inner.setTopMostChecked(checked);
    }
    void setModeChecks(bool compact) override
    {
        m_log.add(QStringLiteral("modeChecks compact=%1").arg(compact));
        m_inner.setModeChecks(compact);
    }
    void loadCompactWindow() override
    {
        m_log.add(QStringLiteral("loadCompact"));
        m_inner.loadCompactWindow();
    }
    void placeWindow(int16_t mode, double top, double left) override
    {
        m_log.add(QStringLiteral("place %1 %2,%3").arg(mode).arg(top).arg(left));
        m_inner.placeWindow(mode, top, left);
    }
    void showWindow(int16_t mode) override
    {
        m_log.add(QStringLiteral("show %1").arg(mode));
        m_inner.showWindow(mode);
    }
    void setCompactText(const QString &text) override
    {
        m_log.add(QStringLiteral("compact text \"%1\"").arg(text));
        m_inner.setCompactText(text);
    }
    void setCharacterText(int index, const QString &text) override
    {
        m_log.add(QStringLiteral("character text %1 \"%2\"").arg(index).arg(text));
        m_inner.setCharacterText(index, text);
    }
    QPointF windowPosition(int16_t mode) const override { return m_inner.windowPosition(mode); }
    QSizeF screenSizeTwips() const override { return m_inner.screenSizeTwips(); }
    void setDateTimeBackColor(uint32_t bgr) override
    {
        m_log.add(QStringLiteral("backColor %1").arg(bgr, 6, 16, QLatin1Char('0')));
        m_inner.setDateTimeBackColor(bgr);
    }
    void showStopButton() override
    {
        m_log.add(QStringLiteral("showStop"));
        m_inner.showStopButton();
    }
    void showCharacter() override
    {
        m_log.add(QStringLiteral("showCharacter"));
        m_inner.showCharacter();
    }
    void focusStopButton() override
    {
        m_log.add(QStringLiteral("focusStop"));
        m_inner.focusStopButton();
    }
    bool modalDialogOpen() const override { return m_inner.modalDialogOpen(); }
    void processEvents() override
    {
        m_log.add(QStringLiteral("processEvents"));
        m_inner.processEvents();
    }
    void showWriteError() override
    {
        m_log.add(QStringLiteral("showWriteError"));
        m_inner.showWriteError();
    }
    void endProcess() override
    {
        m_log.add(QStringLiteral("endProcess"));
        m_inner.endProcess();
    }

private:
    FakeWindows &m_inner;
    StartLog &m_log;
};

// The fake sound library, with each call but the polls written into the start-up log.
class LoggingSound final : public SoundLibrary
{
public:
    LoggingSound(FakeSoundLibrary &inner, StartLog &log) : m_inner(inner), m_log(log) {}

    int32_t dsInit2(int32_t windowHandle, int32_t flags) override
    {
        m_log.add(QStringLiteral("dsInit2"));
        return m_inner.dsInit2(windowHandle, flags);
    }
    void dsSetGlobalFocus(int32_t on) override
    {
        m_log.add(QStringLiteral("dsSetGlobalFocus"));
        m_inner.dsSetGlobalFocus(on);
    }
    int32_t dsCreateRes(SoundResource &resource, int16_t flags) override
    {
        m_log.add(QStringLiteral("dsCreateRes"));
        return m_inner.dsCreateRes(resource, flags);
    }
    void dsPlay(int32_t &buffer) override
    {
        m_log.add(QStringLiteral("dsPlay"));
        m_inner.dsPlay(buffer);
    }
    int32_t dsIsPlaying(int32_t &buffer) override { return m_inner.dsIsPlaying(buffer); }
    void dsFree(int32_t &buffer) override
    {
        m_log.add(QStringLiteral("dsFree"));
        m_inner.dsFree(buffer);
    }
    void dsQuit() override
    {
        m_log.add(QStringLiteral("dsQuit"));
        m_inner.dsQuit();
    }

private:
    FakeSoundLibrary &m_inner;
    StartLog &m_log;
};

// The clock's logic on fakes: a settable clock, recording windows and sound library, and one
// log of start-up through both.
struct Rig
{
    StartLog log;
    FakeClock clock;
    FakeWindows windows;
    FakeSoundLibrary sound;
    LoggingWindows loggingWindows{windows, log};
    LoggingSound loggingSound{sound, log};
    VoicePlayer voice{loggingSound, windows, clock};
    ClockApp app{clock, loggingWindows, voice, nullptr};

    Rig() { log.tick = &app.tick(); }
};

// What start-up plays as its greeting, after the events ran once: one clip, opened and shut.
const QStringList Greeting{"dsInit2", "dsSetGlobalFocus", "dsCreateRes",
                           "dsPlay",  "dsFree",           "dsQuit"};

// A clock that moves on by a step at every reading, as the wall clock does between two
// readings taken a moment apart.
class SteppingClock final : public Clock
{
public:
    QDateTime now() const override
    {
        QDateTime moment = next;
        next = next.addMSecs(stepMs);
        return moment;
    }
    mutable QDateTime next;
    qint64 stepMs = 1;
};

} // namespace

class TestClockApp : public QObject
{
    Q_OBJECT

    CleanStart m_start;

    void writeSettings(const QByteArray &bytes)
    {
        QFile file(m_start.settingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void init() { QVERIFY(m_start.start()); }

    void cleanup() { m_start.finish(); }

    void firstStartWithoutFile()
    {
        Rig rig;
        rig.clock.set(QDateTime(QDate(2026, 12, 18), QTime(6, 59, 57)));
        // Run-time fields start at whatever; start-up resets them.
        clockState().AlarmState = AlarmStopped;
        clockState().LastSecond = 5;
        clockState().TicksThisSecond = 9;
        clockState().ChimePlaying = 1;

        rig.app.StartClock();

        // The tick starts with the compact window that carries it; the shown window's labels
        // are filled before the events run and the greeting plays.
        QCOMPARE(rig.log.lines,
                 QStringList({"topMostChecked=0", "loadCompact", "tick started", "place 1 0,0",
                              "show 1", "character text 0 \"12/18(金) \"",
                              "character text 1 \"06:59:57\"", "character text 2 \"00:00:00\"",
                              "modeChecks compact=0", "processEvents"}) +
                     Greeting);
        QCOMPARE(clockState().DisplayMode, int16_t(ModeCharacter));
        QCOMPARE(clockState().AlarmState, int16_t(AlarmIdle));
        QCOMPARE(clockState().LastSecond, int16_t(60));
        QCOMPARE(clockState().TicksThisSecond, int16_t(0));
        QCOMPARE(clockState().ChimePlaying, int16_t(0));
        // The greeting, after the events ran once: the first clip, opened and shut.
        QCOMPARE(rig.sound.clipsPlayed(), QStringList{QStringLiteral("MIPO01")});
        QCOMPARE(rig.sound.calls.first(), QStringLiteral("dsInit2 2"));
        QCOMPARE(rig.sound.calls.last(), QStringLiteral("dsQuit"));
        QCOMPARE(rig.sound.openCount, 0);
        QVERIFY(rig.app.tick().isActive());
    }

    void compactStartAtTheSavedPlace()
    {
        writeSettings("600,750,0,7,30,0,1,1,1\r\n\"\"\r\n\"\"\r\n1,0,0,0,0\r\n");
        Rig rig;
        rig.clock.set(QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0)));

        rig.app.StartClock();

        // Start-up fills only the shown window's labels.
        QCOMPARE(rig.log.lines,
                 QStringList({"topMostChecked=1", "loadCompact", "tick started", "place 0 600,750",
                              "show 0", "compact text \"1/1(木) 00:00:00\"", "modeChecks compact=1",
                              "processEvents"}) +
                     Greeting);
        QCOMPARE(rig.sound.clipsPlayed(), QStringList{QStringLiteral("MIPO02")});
    }

    void greetingBeepsWithoutSound()
    {
        Rig rig;
        rig.sound.opens = false;
        rig.app.StartClock();
        QCOMPARE(rig.windows.beeps, 1);
        QCOMPARE(rig.sound.calls, QStringList{QStringLiteral("dsInit2 2")});
        QCOMPARE(clockState().AlarmBuffer, 0);
    }

    void refreshWritesBothWindows()
    {
        Rig rig;
        rig.clock.set(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
        rig.app.RefreshClockTexts(rig.clock.now());
        QCOMPARE(rig.windows.compactText, QStringLiteral("12/31(木) 23:59:59"));
        QCOMPARE(rig.windows.characterText[0], QStringLiteral("12/31(木) "));
        QCOMPARE(rig.windows.characterText[1], QStringLiteral("23:59:59"));
        rig.clock.advanceMs(1000);
        rig.app.onTick();
        QCOMPARE(rig.windows.compactText, QStringLiteral("1/1(金) 00:00:00"));
        QCOMPARE(rig.windows.characterText[1], QStringLiteral("00:00:00"));
    }

    // The tick reads the clock once: texts, alarm and chime all see the reading's moment, even
    // when the clock rolls into the next second, minute or hour during the tick.
    void oneReadingPerTick_data()
    {
        QTest::addColumn<QTime>("reading");
        QTest::addColumn<QTime>("alarm");
        QTest::addColumn<bool>("rings");
        QTest::addColumn<bool>("chimes");
        QTest::addColumn<QString>("time");

        QTest::newRow("07:00:59.999 does not ring an alarm at 07:01:59")
            << QTime(7, 0, 59, 999) << QTime(7, 1, 59) << false << false << "07:00:59";
        QTest::newRow("07:00:59.999 rings an alarm at 07:00:59")
            << QTime(7, 0, 59, 999) << QTime(7, 0, 59) << true << false << "07:00:59";
        QTest::newRow("06:59:59.999 does not chime")
            << QTime(6, 59, 59, 999) << QTime(12, 0, 0) << false << false << "06:59:59";
        QTest::newRow("07:00:00.999 chimes although 07:00:01 follows at once")
            << QTime(7, 0, 0, 999) << QTime(12, 0, 0) << false << true << "07:00:00";
    }

    void oneReadingPerTick()
    {
        QFETCH(QTime, reading);
        QFETCH(QTime, alarm);
        QFETCH(bool, rings);
        QFETCH(bool, chimes);
        QFETCH(QString, time);

        ClockState &s = clockState();
        s.AlarmEnabled = 1;
        s.AlarmHour = static_cast<int16_t>(alarm.hour());
        s.AlarmMinute = static_cast<int16_t>(alarm.minute());
        s.AlarmSecond = static_cast<int16_t>(alarm.second());
        s.ChimeEnabled = 1;
        s.AlarmState = AlarmIdle;
        s.LastSecond = 60;
        s.ChimePlaying = 0;

        SteppingClock clock;
        clock.next = QDateTime(QDate(2026, 12, 18), reading);
        FakeWindows windows;
        FakeSoundLibrary sound;
        VoicePlayer voice{sound, windows, clock};
        ClockApp app{clock, windows, voice, nullptr};
        app.onTick();

        QCOMPARE(windows.characterText[1], time);
        QCOMPARE(s.AlarmState == AlarmRinging, rings);
        QCOMPARE(s.ChimePlaying == 1, chimes);
    }

    void endClockSavesThenEnds()
    {
        Rig rig;
        rig.app.StartClock();
        rig.windows.positions[1] = QPointF(1500, 300);
        rig.app.EndClock();
        QCOMPARE(rig.windows.endedProcess, 1);
        QFile file(m_start.settingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 QByteArray("300,1500,1,0,0,0,0,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestClockApp)
#include "tst_clockapp.moc"
