// SPDX-License-Identifier: MIT
// The alarm state machine through the real tick steps: states, flash colours, window calls and
// clips for scripted ticks and clicks.
#include "AlarmRig.h"
#include "core/ClockState.h"
#include "core/Colours.h"
#include "timekeeping/AlarmStep.h"

#include <QLocale>
#include <QTest>

namespace {

// The log of one ringing tick with the character window already up, in call order. The words are
// compared as one string, so a call that is added, dropped or moved fails the row. Playing and
// freeing sit in the same tick, because a ringing clip is finished before the tick returns.
const QString Ring = QStringLiteral("orange showStop focusStop processEvents play free");
// The same tick when the compact window is up: the character window is shown after the Stop button
// and before the focus moves to it.
const QString RingCompact =
    QStringLiteral("orange showStop showCharacter focusStop processEvents play free");

QString line(const QString &time, const QString &calls, const QString &state)
{
    return time + QStringLiteral(": ") + calls + QStringLiteral(" | ") + state;
}

// Sums up the desk for the "windows" column. The two flags are independent: after a stop the rows
// expect "character +focus", because hiding the button does not clear the focus flag.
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

// Tests the alarm at two levels. The scripted, jump and once-a-day tests send ticks through an
// AlarmRig and look at the shared clock state and the desk's log, while the last pair calls the
// skipped-second arithmetic directly with plain numbers. The tests share one global state, so they
// depend on init and cleanup to stay independent of each other.
class TestAlarmStep : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each data row, so no row inherits counters or an alarm state from
    // the one before.
    void init()
    {
        clockState() = ClockState{};
        // The default locale belongs to the whole process. A fixed one keeps the results
        // independent of the machine's settings, and cleanup must put another back.
        QLocale::setDefault(QLocale(QStringLiteral("ja_JP")));
    }

    // Runs after a failed row too, so an early return from a QVERIFY in the test body leaves
    // nothing behind in the global state or the locale.
    void cleanup()
    {
        clockState() = ClockState{};
        QLocale::setDefault(QLocale::c());
    }

    // Each row gives the settings, the starting counters, a script and what must hold at its end.
    // In a script "07:00:00.003 x12" means twelve ticks 100 ms apart, so ten fall in second 0 and
    // two in second 1. The last two numbers of a row are the final LastSecond and the index of the
    // last tick within its second, counted from 0.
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

        // The odd starting values 17 and 3 must come out unchanged, which shows that a disabled
        // alarm leaves even the second and tick counters alone.
        QTest::newRow("disabled alarm changes nothing at all")
            << false << seven << false << true << true << int(AlarmIdle) << 17 << 3
            << QStringList{"06:59:59.903", "07:00:00.003 x12", "07:00:05.003"} << QStringList{}
            << int(AlarmIdle) << 17 << 3 << "green"
            << "compact";

        // LastSecond starts at 60, which no real second equals, so the first tick counts as the
        // start of a new second wherever it falls. The four ticks at .503 to .803 get the indexes
        // 0 to 3, and cyan comes at index 2, which is .703.
        QTest::newRow("the first tick after start-up rings at once")
            << true << seven << false << true << true << int(AlarmIdle) << 60 << 0
            << QStringList{"07:00:00.503 x4"}
            << QStringList{line("07:00:00.503", RingCompact, "R"),
                           line("07:00:00.703", "cyan", "R")}
            << int(AlarmRinging) << 0 << 3 << "cyan"
            << "character +stop +focus";

        // Twenty-five ticks cover seconds 0 and 1 fully and five ticks of second 2, hence the
        // final 2 and 4. The character window is brought up at the first ring alone; the later
        // seconds find it already there.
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

        // The stop arrives while the clip plays, so the tick ends in S. The tick at .103 still
        // matches 07:00:00 and sets the state back to ringing, without a new clip because the
        // second is not new. The tick count runs on through this, so cyan still comes at .203.
        QTest::newRow("stop in the alarm's own second rings again")
            << true << seven << false << false << true << int(AlarmIdle) << 60 << 0
            << QStringList{"06:59:59.903", "stop in clip", "07:00:00.003 x12"}
            << QStringList{line("07:00:00.003",
                                "orange showStop focusStop processEvents play hideStop free", "S"),
                           QStringLiteral("07:00:00.103 | R"), line("07:00:00.203", "cyan", "R"),
                           line("07:00:01.003", Ring, "R")}
            << int(AlarmRinging) << 1 << 1 << "orange"
            << "character +stop +focus";

        // A stop outside the alarm's second lasts, but idle is reached no sooner than the next new
        // second: stopped after the tick at 01.003, idle at 02.003. That tick leaves LastSecond at
        // 60 and the tick count at 0 instead of taking over second 2.
        QTest::newRow("stop after the alarm's second: cyan at the third tick, idle at the next")
            << true << seven << false << false << true << int(AlarmIdle) << 60 << 0
            << QStringList{"07:00:00.003 x11", "stop", "07:00:01.103 x10"}
            << QStringList{line("07:00:00.003", Ring, "R"),   line("07:00:00.203", "cyan", "R"),
                           line("07:00:01.003", Ring, "R"),   line("stop", "hideStop", "S"),
                           line("07:00:01.203", "cyan", "S"), line("07:00:02.003", "cyan", "I")}
            << int(AlarmIdle) << 60 << 0 << "cyan"
            << "character +focus";

        // The first tick turns the state idle and sets LastSecond to 60. The second tick, at
        // 02.103, therefore sees a new second although the clock is still in second 2, and ends
        // with 2 and 0.
        QTest::newRow("after the stop, the next tick counts as a new second")
            << true << seven << false << false << true << int(AlarmStopped) << 1 << 5
            << QStringList{"07:00:02.003 x2"} << QStringList{line("07:00:02.003", "cyan", "I")}
            << int(AlarmIdle) << 2 << 0 << "cyan"
            << "character";

        // With the chime switched on, the trace must show the alarm's own play and free at
        // 00:00:00 and no further play. The last fifteen ticks reach 00:00:02.503: idle comes at
        // .003, the count restarts at .103, and .503 is therefore index 4.
        QTest::newRow("an alarm at midnight takes the place of that hour's chime")
            << true << QTime(0, 0, 0) << true << false << true << int(AlarmIdle) << 60 << 0
            << QStringList{"23:59:59.903", "00:00:00.003 x11", "stop", "00:00:01.103 x15"}
            << QStringList{line("00:00:00.003", Ring, "R"),   line("00:00:00.203", "cyan", "R"),
                           line("00:00:01.003", Ring, "R"),   line("stop", "hideStop", "S"),
                           line("00:00:01.203", "cyan", "S"), line("00:00:02.003", "cyan", "I")}
            << int(AlarmIdle) << 2 << 4 << "cyan"
            << "character +focus";

        // Switching to compact while ringing does not stop the alarm, and the ticks left in that
        // second do not undo the switch. The next new second runs the full sequence again and so
        // brings the character window back.
        QTest::newRow("compact mode: the character window comes up, and again after switching back")
            << true << seven << false << true << true << int(AlarmIdle) << 60 << 0
            << QStringList{"07:00:00.003 x5", "compact", "07:00:00.503 x6"}
            << QStringList{line("07:00:00.003", RingCompact, "R"),
                           line("07:00:00.203", "cyan", "R"), line("compact", "showCompact", "R"),
                           line("07:00:01.003", RingCompact, "R")}
            << int(AlarmRinging) << 1 << 0 << "orange"
            << "character +stop +focus";

        // The focus is lost between two ticks of second 0. It stays lost for the rest of that
        // second and returns with the ring at 07:00:01.003, which is why the row ends with
        // "+focus".
        QTest::newRow("every ringing second takes the focus back")
            << true << seven << false << false << true << int(AlarmIdle) << 60 << 0
            << QStringList{"07:00:00.003 x3", "focus elsewhere", "07:00:00.303 x8"}
            << QStringList{line("07:00:00.003", Ring, "R"), line("07:00:00.203", "cyan", "R"),
                           line("07:00:01.003", Ring, "R")}
            << int(AlarmRinging) << 1 << 0 << "orange"
            << "character +stop +focus";

        // Ticks that cross the alarm's second while suspended leave LastSecond at 58 and the count
        // at 4. The empty trace also rules out any colour change or window call.
        QTest::newRow("suspended: frozen counters, no ring")
            << true << seven << false << true << true << int(AlarmSuspended) << 58 << 4
            << QStringList{"06:59:59.903", "07:00:00.003 x12"} << QStringList{}
            << int(AlarmSuspended) << 58 << 4 << "cyan"
            << "compact";

        // The dialog is open through all ten ticks of the alarm's second. Closing it returns the
        // state to idle, and the tick at 07:00:01.003 must not treat the missed second as a jump
        // of the clock. The counters do resume: twelve ticks from 01.003 end at second 2, index 1.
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

        // When the library cannot be opened, a single beep replaces "play free" and the rest of
        // the sequence stays the same. The beep comes once per second here, since a ringing second
        // acts at its first tick.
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

        // Starts in the ringing state at second 59, as if the alarm had rung since the day before.
        // Matching the alarm time again must give the usual single ring for a new second, not a
        // second one on top of it.
        QTest::newRow("ringing for a whole day: the match comes again and changes nothing")
            << true << seven << false << false << true << int(AlarmRinging) << 59 << 9
            << QStringList{"07:00:00.003 x3"}
            << QStringList{line("07:00:00.003", Ring, "R"), line("07:00:00.203", "cyan", "R")}
            << int(AlarmRinging) << 0 << 2 << "cyan"
            << "character +stop +focus";
    }

    // Puts the row's start values into the global state, mirrors the window mode on the desk,
    // plays the script and compares everything at the end. The state is written before the rig is
    // built and before any tick, so the first tick already sees it.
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
        // The desk keeps its own record of which window is up. If it disagreed with DisplayMode,
        // the first ring would log the wrong one of Ring and RingCompact.
        rig.desk.shown = s.DisplayMode;
        // The colour the character window's Activate refresh left.
        rig.desk.colour = alarmOn ? Colours::Cyan : Colours::Green;
        rig.sound.opens = soundOpens;
        rig.run(script);

        QTEST(rig.trace, "trace");
        // QTEST compares against the column of this name and needs the same type on both sides.
        // The columns hold int while the state fields are 16 bits wide, hence the casts.
        QTEST(int(s.AlarmState), "state");
        QTEST(int(s.LastSecond), "lastSecond");
        QTEST(int(s.TicksThisSecond), "ticks");
        QTEST(colourName(rig.desk.colour), "colour");
        QTEST(windowsOf(rig.desk), "windows");
        // Every clip opened was freed and the library shut again; none was polled after its free.
        QCOMPARE(rig.sound.openCount, 0);
        QVERIFY(rig.sound.live.empty());
        QVERIFY(rig.sound.calls.filter(QStringLiteral("freed")).isEmpty());
        // No row here may leave a chime held, not even the midnight row that has the chime
        // switched on.
        QCOMPARE(s.ChimePlaying, int16_t(0));
    }

    // Two ticks with a step of the wall clock between them: a forward step over the alarm's
    // second (a second that no tick saw), of at most half an hour, rings at the tick after it.
    void jumps_data()
    {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QTime>("alarm");
        QTest::addColumn<bool>("alarmOn");
        QTest::addColumn<bool>("suspended");
        QTest::addColumn<bool>("rings");

        const QDate day(2026, 12, 18);
        // Ticks fall 3 ms after the second unless a row names other milliseconds, so most rows
        // differ by whole seconds and the limits below are exact.
        const auto at = [day](int h, int m, int s, int ms = 3) {
            return QDateTime(day, QTime(h, m, s, ms));
        };
        const QTime seven(7, 0, 0);
        QTest::newRow("10 minutes forward over the alarm rings at once")
            << at(6, 55, 0) << at(7, 5, 0) << seven << true << false << true;
        QTest::newRow("2 hours forward over the alarm does not ring")
            << at(6, 0, 0) << at(8, 0, 0) << seven << true << false << false;
        // The limit itself still counts: 06:45:00 to 07:15:00 is 30 minutes to the millisecond,
        // and the next row is one second longer and stays silent.
        QTest::newRow("exactly 30 minutes forward rings")
            << at(6, 45, 0) << at(7, 15, 0) << seven << true << false << true;
        QTest::newRow("30 minutes and a second forward does not ring")
            << at(6, 44, 59) << at(7, 15, 0) << seven << true << false << false;
        // What counts is the seconds left out, not the size of the step. From 58.903 to 01.403 the
        // seconds 59 and 0 are skipped, and 0 is the alarm's.
        QTest::newRow("a tick 2.5 s late over the alarm rings")
            << at(6, 59, 58, 903) << at(7, 0, 1, 403) << seven << true << false << true;
        QTest::newRow("a step of exactly two seconds over the alarm rings")
            << at(6, 59, 59, 3) << at(7, 0, 1, 3) << seven << true << false << true;
        QTest::newRow("a tick 1.7 s after the last, from a stall over the alarm, rings")
            << at(6, 59, 59, 500) << at(7, 0, 1, 200) << seven << true << false << true;
        // Both ticks lie close to the skipped second: from 59.450 to 01.050 just second 0 is
        // missed. A rule that waited for a gap of two seconds would lose this alarm.
        QTest::newRow("a step of 1.6 s over the alarm rings")
            << at(6, 59, 59, 450) << at(7, 0, 1, 50) << seven << true << false << true;
        QTest::newRow("a late tick that skips no second does not ring")
            << at(6, 59, 58, 903) << at(6, 59, 59, 803) << seven << true << false << false;
        // Second 58 is skipped here, but the alarm's second is still to come, so it is left to the
        // ordinary match.
        QTest::newRow("a late tick that skips a second before the alarm does not ring")
            << at(6, 59, 57, 903) << at(6, 59, 59, 503) << seven << true << false << false;
        QTest::newRow("a jump that ends before the alarm's second does not ring")
            << at(6, 50, 0) << at(6, 59, 59) << seven << true << false << false;
        // The second the jump lands in is not a skipped one. The ring comes from the normal
        // comparison of time and alarm, so one tick must not ring for both reasons.
        QTest::newRow("a jump onto the alarm's second rings by the match")
            << at(6, 50, 0) << at(7, 0, 0) << seven << true << false << true;
        QTest::newRow("a jump that begins after the alarm's second does not ring")
            << at(7, 0, 1) << at(7, 20, 0) << seven << true << false << false;
        // The skipped range runs from one date into the next, so the alarm has to be looked for on
        // both sides of midnight. This row has it just after the change of day, the next one just
        // before.
        QTest::newRow("a jump over midnight rings an alarm at 00:00:00")
            << at(23, 55, 0) << QDateTime(day.addDays(1), QTime(0, 5, 0, 3)) << QTime(0, 0, 0)
            << true << false << true;
        QTest::newRow("a jump over midnight rings an alarm at 23:59:59")
            << at(23, 55, 0) << QDateTime(day.addDays(1), QTime(0, 5, 0, 3)) << QTime(23, 59, 59)
            << true << false << true;
        QTest::newRow("a step back over the alarm does not ring")
            << at(7, 5, 0) << at(6, 55, 0) << seven << true << false << false;
        QTest::newRow("alarm off: a jump over it changes nothing")
            << at(6, 55, 0) << at(7, 5, 0) << seven << false << false << false;
        // The suspended state outranks the jump rule: the state must still be suspended afterwards
        // and no clip may play.
        QTest::newRow("settings dialog open: a jump over it does not ring")
            << at(6, 55, 0) << at(7, 5, 0) << seven << true << true << false;
    }

    // Plays two ticks, the first to give the steps a last-seen moment and the second at the far
    // side of the jump. No row starts on its alarm time, so the first tick must leave the state as
    // it was.
    void jumps()
    {
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QTime, alarm);
        QFETCH(bool, alarmOn);
        QFETCH(bool, suspended);
        QFETCH(bool, rings);

        setAlarmAndChime(alarmOn, alarm, false);
        ClockState &s = clockState();
        s.DisplayMode = ModeCharacter;
        s.LastSecond = 60;
        s.AlarmState = suspended ? AlarmSuspended : AlarmIdle;
        AlarmRig rig(this);
        rig.clock.set(from);
        rig.app.onTick();
        QCOMPARE(s.AlarmState, suspended ? int16_t(AlarmSuspended) : int16_t(AlarmIdle));
        // Marks the end of the first tick's log, so that the checks below judge the second tick
        // alone.
        const qsizetype mark = rig.desk.log.size();

        rig.clock.set(to);
        rig.app.onTick();

        const QStringList calls = rig.desk.log.mid(mark);
        if (rings) {
            // The state is checked as well as the calls, since a jump must leave the alarm truly
            // ringing for the seconds that follow.
            QCOMPARE(s.AlarmState, int16_t(AlarmRinging));
            // The ringing second's actions, clip included, at this very tick.
            QCOMPARE(calls.join(' '), Ring);
        } else {
            QCOMPARE(s.AlarmState, suspended ? int16_t(AlarmSuspended) : int16_t(AlarmIdle));
            // Looks for a clip and not for an empty log, so other calls at this tick would not
            // fail the row. The message prints the calls that were found.
            QVERIFY2(!calls.contains(QStringLiteral("play")), qPrintable(calls.join(' ')));
        }
    }

    // After a jump the tick goes on as usual: the next tick within that second is no new one,
    // and the alarm rings on at each new second.
    void ringsOnAfterAJump()
    {
        setAlarmAndChime(true, QTime(7, 0, 0), false);
        clockState().DisplayMode = ModeCharacter;
        clockState().LastSecond = 60;
        AlarmRig rig(this);
        const QDate day(2026, 12, 18);
        rig.clock.set(QDateTime(day, QTime(6, 55, 0, 3)));
        rig.app.onTick();
        rig.clock.set(QDateTime(day, QTime(7, 5, 0, 3)));
        rig.app.onTick();
        // Taken after the ring at 07:05:00.003. Both checks below count from this one mark, so the
        // single play they allow has to belong to 07:05:01.003.
        const qsizetype mark = rig.desk.log.size();
        rig.clock.set(QDateTime(day, QTime(7, 5, 0, 103)));
        rig.app.onTick();
        QVERIFY(!rig.desk.log.mid(mark).contains(QStringLiteral("play")));
        rig.clock.set(QDateTime(day, QTime(7, 5, 1, 3)));
        rig.app.onTick();
        QCOMPARE(rig.desk.log.mid(mark).count(QStringLiteral("play")), 1);
        QCOMPARE(clockState().AlarmState, int16_t(AlarmRinging));
    }

    // Ticks at given moments (AlarmRig's momentOf, "x12" for twelve ticks 100 ms apart), with
    // "stop" between them or "alarm HH:mm:ss" for a new alarm time: the alarm rings once per
    // local date and alarm time. The alarm is at 07:00:00 unless a row says otherwise.
    void oncePerDay_data()
    {
        QTest::addColumn<QTime>("alarm");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("rings");

        const QTime seven(7, 0, 0);
        // Sixty ticks from 06:59:56.003 run to 07:00:01.903 and so pass the alarm's second again,
        // one by one. The three ticks after the stop matter: they bring the state back to idle,
        // from which a second ring would be possible.
        QTest::newRow("set back before the alarm after Stop: no second ring that day")
            << seven
            << QStringList{"2026-12-18 06:59:59.903", "2026-12-18 07:00:00.003 x50", "stop",
                           "2026-12-18 07:00:05.003 x3", "2026-12-18 06:59:56.003 x60"}
            << 1;
        // Here the second pass goes from 06:59:59.503 straight to 07:00:01.203 and skips second 0.
        // The memory of the day's ring must therefore hold back the jump rule too, not just the
        // direct match.
        QTest::newRow("set back and stepped over the alarm after Stop: no second ring")
            << seven
            << QStringList{"2026-12-18 07:00:00.003 x20", "stop", "2026-12-18 07:00:02.003 x3",
                           "2026-12-18 06:59:59.503", "2026-12-18 07:00:01.203 x3"}
            << 1;
        QTest::newRow("the next day rings again")
            << seven
            << QStringList{"2026-12-18 07:00:00.003 x20", "stop", "2026-12-18 07:00:02.003 x3",
                           "2026-12-19 06:59:59.903", "2026-12-19 07:00:00.003 x3"}
            << 2;
        // The memory covers the alarm time as well as the date. The tick at 07:00:09.903 comes
        // before the new time, so the second ring is an ordinary match at 07:00:10.003.
        QTest::newRow("a new alarm time rings the same day")
            << seven << QStringList{"2026-12-18 07:00:00.003 x20", "stop",
                                    "2026-12-18 07:00:02.003 x3",  "alarm 07:00:10",
                                    "2026-12-18 07:00:09.903",     "2026-12-18 07:00:10.003"}
            << 2;
        // The stopped state returns to ringing at .103, which the test does not count as a new
        // ring, because counting requires an idle state just before. The memory of the ring must
        // not turn this into silence for the other rows.
        QTest::newRow("Stop within the alarm's second: its further ticks ring on")
            << seven << QStringList{"2026-12-18 07:00:00.003", "stop", "2026-12-18 07:00:00.103"}
            << 1;
        // Berlin on 2026-10-25: 02:30 comes in summer time and again an hour later in winter.
        QTest::newRow("the night back to winter time: an alarm at 02:30 rings once")
            << QTime(2, 30, 0)
            << QStringList{"2026-10-25 02:29:59.903 +02:00",
                           "2026-10-25 02:30:00.003 +02:00 x30",
                           "stop",
                           "2026-10-25 02:30:03.003 +02:00 x3",
                           "2026-10-25 02:29:59.903 +01:00",
                           "2026-10-25 02:30:00.003 +01:00 x20"}
            << 1;
        // 02:30 in winter time on the 25th uses up that date. The same clock time on the 26th has
        // a new local date and rings again.
        QTest::newRow("the night back to winter time: the next day's 02:30 rings")
            << QTime(2, 30, 0)
            << QStringList{"2026-10-25 02:30:00.003 +01:00 x20", "stop",
                           "2026-10-25 02:30:02.003 +01:00 x3", "2026-10-26 02:29:59.903 +01:00",
                           "2026-10-26 02:30:00.003 +01:00"}
            << 2;
    }

    // Counts how often the alarm goes from idle to ringing, not how many clips play: twenty
    // ringing ticks across two seconds count as one ring.
    void oncePerDay()
    {
        QFETCH(QTime, alarm);
        QFETCH(QStringList, script);
        QFETCH(int, rings);

        setAlarmAndChime(true, alarm, false);
        ClockState &s = clockState();
        s.DisplayMode = ModeCharacter;
        s.LastSecond = 60;
        AlarmRig rig(this);
        int started = 0;
        int16_t previous = s.AlarmState;
        // Splits "2026-12-18 07:00:00.003 x50" into its moment and its count. An item without a
        // count is a single tick.
        static const QRegularExpression repeated(QStringLiteral("^(.+) x(\\d+)$"));
        for (const QString &item : script) {
            if (item == QLatin1String("stop")) {
                rig.desk.clickStop();
            } else if (item.startsWith(QLatin1String("alarm "))) {
                // The six characters of "alarm " are cut off and the rest is read as a time. A
                // mistyped row fails at the check below instead of quietly setting an invalid
                // alarm.
                const QTime time = QTime::fromString(item.mid(6), QStringLiteral("HH:mm:ss"));
                QVERIFY(time.isValid());
                setAlarmAndChime(true, time, false);
            } else {
                const QRegularExpressionMatch match = repeated.match(item);
                const QString first = match.hasMatch() ? match.captured(1) : item;
                const int count = match.hasMatch() ? match.captured(2).toInt() : 1;
                QDateTime moment = momentOf(first);
                QVERIFY2(moment.isValid(), qPrintable(item));
                for (int i = 0; i < count; ++i, moment = moment.addMSecs(100)) {
                    rig.clock.set(moment);
                    rig.app.onTick();
                    if (s.AlarmState == AlarmRinging && previous == AlarmIdle)
                        ++started;
                    previous = s.AlarmState;
                }
            }
            // Also picks up a state changed by a stop or a new alarm time, so the next tick is
            // compared with what really came before it.
            previous = s.AlarmState;
        }
        QCOMPARE(started, rings);
    }

    // The moments are milliseconds counted from a midnight and the alarm is a second of the day,
    // from 0 to 86399. Skipped are the whole seconds strictly between the one the last tick saw
    // and the one the new tick is in: 9999 to 13000 goes from second 9 to 13 and skips 10, 11 and
    // 12.
    void jumpedOverAlarm_data()
    {
        QTest::addColumn<qint64>("fromMs");
        QTest::addColumn<qint64>("toMs");
        QTest::addColumn<int>("alarmSecond");
        QTest::addColumn<bool>("jumped");

        // Negative moments must be rounded down, not towards zero, and the alarm matched on the
        // day before. -60500 lies in second -61, the range runs from -60 to 59, and 86370 of the
        // earlier day is -30, which is inside it.
        QTest::newRow("before 1970: the alarm's second of the day before")
            << qint64(-60500) << qint64(60500) << 86400 - 30 << true;
        QTest::newRow("the first skipped second counts")
            << qint64(9999) << qint64(13000) << 10 << true;
        QTest::newRow("the last skipped second counts")
            << qint64(9999) << qint64(13000) << 12 << true;
        QTest::newRow("the second the jump lands in is not skipped")
            << qint64(9999) << qint64(13000) << 13 << false;
        QTest::newRow("the second the last tick saw is not skipped")
            << qint64(9999) << qint64(13000) << 9 << false;
        // From 999 to 2100 the clock passes from second 0 to 2 and leaves out 1. The next row
        // steps 1000 ms but ends in second 1, so nothing lies between.
        QTest::newRow("a step of 1.1 s skips the second between")
            << qint64(999) << qint64(2100) << 1 << true;
        QTest::newRow("a step within the next second skips none")
            << qint64(999) << qint64(1999) << 1 << false;
    }

    void jumpedOverAlarm()
    {
        QFETCH(qint64, fromMs);
        QFETCH(qint64, toMs);
        QFETCH(int, alarmSecond);
        QFETCH(bool, jumped);
        QCOMPARE(AlarmStep::jumpedOverAlarm(fromMs, toMs, alarmSecond), jumped);
    }
};

// Runs the tests with a core application and no GUI. The moc file has to be included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAlarmStep)
#include "tst_alarmstep.moc"
