// The alarm state machine through the real tick steps: states, flash colours, window calls and
// clips for scripted ticks and clicks.
#include "AlarmRig.h"
#include "core/ClockState.h"
#include "core/Colours.h"

#include <QLocale>
#include <QTest>

namespace {

const QString Ring = QStringLiteral("orange showStop focusStop processEvents play free");
const QString RingCompact =
    QStringLiteral("orange showStop showCharacter focusStop processEvents play free");

QString line(const QString &time, const QString &calls, const QString &state)
{
    return time + QStringLiteral(": ") + calls + QStringLiteral(" | ") + state;
}

QString windowsOf(const AlarmDesk &desk)
{
    QString text =
        desk.shown == ModeCompact ? QStringLiteral("compact") : QStringLiteral("character");
    if (desk.stopVisible)
        text += QStringLiteral(" +stop");
    if (desk.stopFocused)
        text += QStringLiteral(" +focus");
    return text;
}

} // namespace

class TestAlarmStep : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        clockState() = ClockState{};
        QLocale::setDefault(QLocale(QStringLiteral("ja_JP")));
    }

    void cleanup()
    {
        clockState() = ClockState{};
        QLocale::setDefault(QLocale::c());
    }

    void script_data()
    {
        QTest::addColumn<bool>("alarmOn");
        QTest::addColumn<QTime>("alarm");
        QTest::addColumn<bool>("chimeOn");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("soundOpens");
        QTest::addColumn<int>("startState");
        QTest::addColumn<int>("startLastSecond");
        QTest::addColumn<int>("startTicks");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("trace");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("lastSecond");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("windows");

        const QTime seven(7, 0, 0);

        QTest::newRow("disabled alarm changes nothing at all")
            << false << seven << false << true << true << int(AlarmIdle) << 17 << 3
            << QStringList{"06:59:59.903", "07:00:00.003 x12", "07:00:05.003"} << QStringList{}
            << int(AlarmIdle) << 17 << 3 << "green"
            << "compact";

        QTest::newRow("the first tick after start-up rings at once")
            << true << seven << false << true << true << int(AlarmIdle) << 60 << 0
            << QStringList{"07:00:00.503 x4"}
            << QStringList{line("07:00:00.503", RingCompact, "R"),
                           line("07:00:00.703", "cyan", "R")}
            << int(AlarmRinging) << 0 << 3 << "cyan"
            << "character +stop +focus";

        QTest::newRow("a clip at every new second, cyan from the third tick")
            << true << seven << false << true << true << int(AlarmIdle) << 60 << 0
            << QStringList{"06:59:59.903", "07:00:00.003 x25"}
            << QStringList{line("07:00:00.003", RingCompact, "R"),
                           line("07:00:00.203", "cyan", "R"),
                           line("07:00:01.003", Ring, "R"),
                           line("07:00:01.203", "cyan", "R"),
                           line("07:00:02.003", Ring, "R"),
                           line("07:00:02.203", "cyan", "R")}
            << int(AlarmRinging) << 2 << 4 << "cyan"
            << "character +stop +focus";

        // The clip holds the tick that begins the second, so fewer ticks follow within it.
        QTest::newRow("a long clip: the third tick still turns it cyan")
            << true << seven << false << true << true << int(AlarmIdle) << 60 << 0
            << QStringList{"07:00:00.003", "07:00:00.803 x2", "07:00:01.003"}
            << QStringList{line("07:00:00.003", RingCompact, "R"),
                           line("07:00:00.903", "cyan", "R"), line("07:00:01.003", Ring, "R")}
            << int(AlarmRinging) << 1 << 0 << "orange"
            << "character +stop +focus";

        QTest::newRow("stop in the alarm's own second rings again")
            << true << seven << false << false << true << int(AlarmIdle) << 60 << 0
            << QStringList{"06:59:59.903", "stop in clip", "07:00:00.003 x12"}
            << QStringList{line("07:00:00.003",
                                "orange showStop focusStop processEvents play hideStop free", "S"),
                           QStringLiteral("07:00:00.103 | R"), line("07:00:00.203", "cyan", "R"),
                           line("07:00:01.003", Ring, "R")}
            << int(AlarmRinging) << 1 << 1 << "orange"
            << "character +stop +focus";

        QTest::newRow("stop after the alarm's second: cyan at the third tick, idle at the next")
            << true << seven << false << false << true << int(AlarmIdle) << 60 << 0
            << QStringList{"07:00:00.003 x11", "stop", "07:00:01.103 x10"}
            << QStringList{line("07:00:00.003", Ring, "R"),   line("07:00:00.203", "cyan", "R"),
                           line("07:00:01.003", Ring, "R"),   line("stop", "hideStop", "S"),
                           line("07:00:01.203", "cyan", "S"), line("07:00:02.003", "cyan", "I")}
            << int(AlarmIdle) << 60 << 0 << "cyan"
            << "character +focus";

        QTest::newRow("after the stop, the next tick counts as a new second")
            << true << seven << false << false << true << int(AlarmStopped) << 1 << 5
            << QStringList{"07:00:02.003 x2"} << QStringList{line("07:00:02.003", "cyan", "I")}
            << int(AlarmIdle) << 2 << 0 << "cyan"
            << "character";

        QTest::newRow("an alarm at midnight takes the place of that hour's chime")
            << true << QTime(0, 0, 0) << true << false << true << int(AlarmIdle) << 60 << 0
            << QStringList{"23:59:59.903", "00:00:00.003 x11", "stop", "00:00:01.103 x15"}
            << QStringList{line("00:00:00.003", Ring, "R"),   line("00:00:00.203", "cyan", "R"),
                           line("00:00:01.003", Ring, "R"),   line("stop", "hideStop", "S"),
                           line("00:00:01.203", "cyan", "S"), line("00:00:02.003", "cyan", "I")}
            << int(AlarmIdle) << 2 << 4 << "cyan"
            << "character +focus";

        QTest::newRow("compact mode: the character window comes up, and again after switching back")
            << true << seven << false << true << true << int(AlarmIdle) << 60 << 0
            << QStringList{"07:00:00.003 x5", "compact", "07:00:00.503 x6"}
            << QStringList{line("07:00:00.003", RingCompact, "R"),
                           line("07:00:00.203", "cyan", "R"), line("compact", "showCompact", "R"),
                           line("07:00:01.003", RingCompact, "R")}
            << int(AlarmRinging) << 1 << 0 << "orange"
            << "character +stop +focus";

        QTest::newRow("every ringing second takes the focus back")
            << true << seven << false << false << true << int(AlarmIdle) << 60 << 0
            << QStringList{"07:00:00.003 x3", "focus elsewhere", "07:00:00.303 x8"}
            << QStringList{line("07:00:00.003", Ring, "R"), line("07:00:00.203", "cyan", "R"),
                           line("07:00:01.003", Ring, "R")}
            << int(AlarmRinging) << 1 << 0 << "orange"
            << "character +stop +focus";

        QTest::newRow("suspended: frozen counters, no ring")
            << true << seven << false << true << true << int(AlarmSuspended) << 58 << 4
            << QStringList{"06:59:59.903", "07:00:00.003 x12"} << QStringList{}
            << int(AlarmSuspended) << 58 << 4 << "cyan"
            << "compact";

        QTest::newRow("an alarm time passed in the settings dialog is not made up")
            << true << seven << false << true << true << int(AlarmIdle) << 60 << 0
            << QStringList{"06:59:59.803 x2", "settings open", "07:00:00.003 x10",
                           "settings closed", "07:00:01.003 x12"}
            << QStringList{QStringLiteral("settings open | U"),
                           QStringLiteral("settings closed | I")}
            << int(AlarmIdle) << 2 << 1 << "cyan"
            << "compact";

        // The greeting's wait holds the one clip, so that second only flashes.
        QTest::newRow("an alarm second during the greeting flashes without a clip")
            << true << seven << false << true << true << int(AlarmIdle) << 60 << 0
            << QStringList{"greeting", "07:00:00.003 x3", "greeting ends", "07:00:00.303 x8"}
            << QStringList{line("greeting", "play", "I"),
                           line("07:00:00.003",
                                "orange showStop showCharacter focusStop processEvents", "R"),
                           line("07:00:00.203", "cyan", "R"), line("greeting", "free", "R"),
                           line("07:00:01.003", Ring, "R")}
            << int(AlarmRinging) << 1 << 0 << "orange"
            << "character +stop +focus";

        // Nothing can be brought up past the about box; the seconds after it closes do so.
        QTest::newRow("about box open: no window switch or focus until it closes")
            << true << seven << false << true << true << int(AlarmIdle) << 60 << 0
            << QStringList{"about opens", "07:00:00.003 x11", "about closes", "07:00:01.103 x10"}
            << QStringList{line("07:00:00.003", "orange showStop processEvents play free", "R"),
                           line("07:00:00.203", "cyan", "R"),
                           line("07:00:01.003", "orange showStop processEvents play free", "R"),
                           line("07:00:01.203", "cyan", "R"),
                           line("07:00:02.003", RingCompact, "R")}
            << int(AlarmRinging) << 2 << 0 << "orange"
            << "character +stop +focus";

        QTest::newRow("no sound: a beep at every ringing second")
            << true << seven << false << false << false << int(AlarmIdle) << 60 << 0
            << QStringList{"07:00:00.003 x11"}
            << QStringList{line("07:00:00.003", "orange showStop focusStop processEvents beep",
                                "R"),
                           line("07:00:00.203", "cyan", "R"),
                           line("07:00:01.003", "orange showStop focusStop processEvents beep",
                                "R")}
            << int(AlarmRinging) << 1 << 0 << "orange"
            << "character +stop +focus";

        QTest::newRow("ringing for a whole day: the match comes again and changes nothing")
            << true << seven << false << false << true << int(AlarmRinging) << 59 << 9
            << QStringList{"07:00:00.003 x3"}
            << QStringList{line("07:00:00.003", Ring, "R"), line("07:00:00.203", "cyan", "R")}
            << int(AlarmRinging) << 0 << 2 << "cyan"
            << "character +stop +focus";
    }

    void script()
    {
        QFETCH(bool, alarmOn);
        QFETCH(QTime, alarm);
        QFETCH(bool, chimeOn);
        QFETCH(bool, compact);
        QFETCH(bool, soundOpens);
        QFETCH(int, startState);
        QFETCH(int, startLastSecond);
        QFETCH(int, startTicks);
        QFETCH(QStringList, script);

        setAlarmAndChime(alarmOn, alarm, chimeOn);
        ClockState &s = clockState();
        s.DisplayMode = compact ? ModeCompact : ModeCharacter;
        s.AlarmState = static_cast<int16_t>(startState);
        s.LastSecond = static_cast<int16_t>(startLastSecond);
        s.TicksThisSecond = static_cast<int16_t>(startTicks);

        AlarmRig rig(this);
        rig.desk.shown = s.DisplayMode;
        // The colour the character window's Activate refresh left.
        rig.desk.colour = alarmOn ? Colours::Cyan : Colours::Green;
        rig.sound.opens = soundOpens;
        rig.run(script);

        QTEST(rig.trace, "trace");
        QTEST(int(s.AlarmState), "state");
        QTEST(int(s.LastSecond), "lastSecond");
        QTEST(int(s.TicksThisSecond), "ticks");
        QTEST(colourName(rig.desk.colour), "colour");
        QTEST(windowsOf(rig.desk), "windows");
        // Every clip opened was freed and the library shut again; none was polled after its free.
        QCOMPARE(rig.sound.openCount, 0);
        QVERIFY(rig.sound.live.empty());
        QVERIFY(rig.sound.calls.filter(QStringLiteral("freed")).isEmpty());
        QCOMPARE(s.ChimePlaying, int16_t(0));
    }
};

QTEST_GUILESS_MAIN(TestAlarmStep)
#include "tst_alarmstep.moc"
