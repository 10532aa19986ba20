// Start-up in its fixed order, the tick's texts, and the exit that saves first.
#include "app/ClockApp.h"
#include "core/ClockState.h"
#include "support/CleanStart.h"
#include "support/FakeClock.h"
#include "support/FakeSoundLibrary.h"
#include "support/FakeWindows.h"
#include "timekeeping/ClockTick.h"
#include "voice/VoicePlayer.h"

#include <QFile>
#include <QTest>

namespace {

// The clock's logic on fakes: a settable clock, recording windows and sound library.
struct Rig
{
    FakeClock clock;
    FakeWindows windows;
    FakeSoundLibrary sound;
    VoicePlayer voice{sound, windows, clock};
    ClockApp app{clock, windows, voice, nullptr};
};

// A clock that moves on by a step at every reading, as the wall clock does between two
// readings taken a moment apart.
class SteppingClock final : public Clock
{
public:
    QDateTime now() const override
    {
        const QDateTime moment = next;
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

        QCOMPARE(rig.windows.calls.mid(0, 6),
                 QStringList({"topMostChecked=0", "loadCompact", "place 1 0,0", "show 1",
                              "modeChecks compact=0", "processEvents"}));
        QCOMPARE(rig.windows.characterText[0], QStringLiteral("12/18(金) "));
        QCOMPARE(rig.windows.characterText[1], QStringLiteral("06:59:57"));
        QCOMPARE(rig.windows.characterText[2], QStringLiteral("00:00:00"));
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

        QCOMPARE(rig.windows.calls.mid(0, 6),
                 QStringList({"topMostChecked=1", "loadCompact", "place 0 600,750", "show 0",
                              "modeChecks compact=1", "processEvents"}));
        QCOMPARE(rig.windows.compactText, QStringLiteral("1/1(木) 00:00:00"));
        // Start-up fills only the shown window's labels.
        QVERIFY(rig.windows.characterText[0].isEmpty());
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
