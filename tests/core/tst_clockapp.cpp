// Start-up in its fixed order, the tick's texts, and the exit that saves first.
#include "core/ClockApp.h"
#include "core/ClockState.h"
#include "support/FakeClock.h"
#include "support/FakeSoundLibrary.h"
#include "support/FakeWindows.h"
#include "timekeeping/ClockTick.h"
#include "voice/VoicePlayer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestClockApp : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_previousDir;

    void writeSettings(const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(QStringLiteral("zozeduv.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void init()
    {
        clockState() = ClockState{};
        QLocale::setDefault(QLocale(QStringLiteral("ja_JP")));
        m_previousDir = QDir::currentPath();
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        QFile::remove(m_dir.filePath(QStringLiteral("zozeduv.ini")));
    }

    void cleanup()
    {
        QDir::setCurrent(m_previousDir);
        QLocale::setDefault(QLocale::c());
        clockState() = ClockState{};
    }

    void firstStartWithoutFile()
    {
        FakeClock clock;
        clock.set(QDateTime(QDate(2026, 12, 18), QTime(6, 59, 57)));
        FakeWindows windows;
        FakeSoundLibrary sound;
        VoicePlayer voice(sound, windows, clock);
        ClockApp app(clock, windows, voice, nullptr);
        // Run-time fields start at whatever; start-up resets them.
        clockState().AlarmState = AlarmStopped;
        clockState().LastSecond = 5;
        clockState().TicksThisSecond = 9;
        clockState().ChimePlaying = 1;

        app.StartClock();

        QCOMPARE(windows.calls.mid(0, 6),
                 QStringList({"topMostChecked=0", "loadCompact", "place 1 0,0", "show 1",
                              "modeChecks compact=0", "processEvents"}));
        QCOMPARE(windows.characterText[0], QStringLiteral("12/18(金) "));
        QCOMPARE(windows.characterText[1], QStringLiteral("06:59:57"));
        QCOMPARE(windows.characterText[2], QStringLiteral("00:00:00"));
        QCOMPARE(clockState().DisplayMode, int16_t(ModeCharacter));
        QCOMPARE(clockState().AlarmState, int16_t(AlarmIdle));
        QCOMPARE(clockState().LastSecond, int16_t(60));
        QCOMPARE(clockState().TicksThisSecond, int16_t(0));
        QCOMPARE(clockState().ChimePlaying, int16_t(0));
        // The greeting, after the events ran once: the first clip, opened and shut.
        QCOMPARE(sound.clipsPlayed(), QStringList{QStringLiteral("MIPO01")});
        QCOMPARE(sound.calls.first(), QStringLiteral("dsInit2 2"));
        QCOMPARE(sound.calls.last(), QStringLiteral("dsQuit"));
        QCOMPARE(sound.openCount, 0);
        QVERIFY(app.tick().isActive());
    }

    void compactStartAtTheSavedPlace()
    {
        writeSettings("600,750,0,7,30,0,1,1,1\r\n\"\"\r\n\"\"\r\n1,0,0,0,0\r\n");
        FakeClock clock;
        clock.set(QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0)));
        FakeWindows windows;
        FakeSoundLibrary sound;
        VoicePlayer voice(sound, windows, clock);
        ClockApp app(clock, windows, voice, nullptr);

        app.StartClock();

        QCOMPARE(windows.calls.mid(0, 6),
                 QStringList({"topMostChecked=1", "loadCompact", "place 0 600,750", "show 0",
                              "modeChecks compact=1", "processEvents"}));
        QCOMPARE(windows.compactText, QStringLiteral("1/1(木) 00:00:00"));
        // Start-up fills only the shown window's labels.
        QVERIFY(windows.characterText[0].isEmpty());
        QCOMPARE(sound.clipsPlayed(), QStringList{QStringLiteral("MIPO02")});
    }

    void greetingBeepsWithoutSound()
    {
        FakeClock clock;
        FakeWindows windows;
        FakeSoundLibrary sound;
        sound.opens = false;
        VoicePlayer voice(sound, windows, clock);
        ClockApp app(clock, windows, voice, nullptr);
        app.StartClock();
        QCOMPARE(windows.beeps, 1);
        QCOMPARE(sound.calls, QStringList{QStringLiteral("dsInit2 2")});
        QCOMPARE(clockState().AlarmBuffer, 0);
    }

    void refreshWritesBothWindows()
    {
        FakeClock clock;
        clock.set(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
        FakeWindows windows;
        FakeSoundLibrary sound;
        VoicePlayer voice(sound, windows, clock);
        ClockApp app(clock, windows, voice, nullptr);
        app.RefreshClockTexts();
        QCOMPARE(windows.compactText, QStringLiteral("12/31(木) 23:59:59"));
        QCOMPARE(windows.characterText[0], QStringLiteral("12/31(木) "));
        QCOMPARE(windows.characterText[1], QStringLiteral("23:59:59"));
        clock.advanceMs(1000);
        app.onTick();
        QCOMPARE(windows.compactText, QStringLiteral("1/1(金) 00:00:00"));
        QCOMPARE(windows.characterText[1], QStringLiteral("00:00:00"));
    }

    void endClockSavesThenEnds()
    {
        FakeClock clock;
        FakeWindows windows;
        FakeSoundLibrary sound;
        VoicePlayer voice(sound, windows, clock);
        ClockApp app(clock, windows, voice, nullptr);
        app.StartClock();
        windows.positions[1] = QPointF(1500, 300);
        app.EndClock();
        QCOMPARE(windows.endedProcess, 1);
        QFile file(m_dir.filePath(QStringLiteral("zozeduv.ini")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 QByteArray("300,1500,1,0,0,0,0,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestClockApp)
#include "tst_clockapp.moc"
