// SPDX-License-Identifier: MIT
// The hourly chime through the real tick steps: its latch, its release, its retry with a beep,
// its silence while the alarm is not idle, and a whole simulated day of ticks.
#include "AlarmRig.h"
#include "core/ClockState.h"
#include "timekeeping/AlarmStep.h"
#include "timekeeping/ChimeStep.h"
#include "timekeeping/ClockTick.h"

#include <QLocale>
#include <QTest>

namespace {

// What the alarm logs in one ringing tick. It frees its clip at once, whereas a chime logs "play"
// at one tick and "free" at a later one, so the two can be told apart in a trace.
const QString Ring = QStringLiteral("orange showStop focusStop processEvents play free");

// Joins a time or event name, the calls logged there and the letter of the alarm state. A chime
// never changes that state, so its own lines keep the "I" they began with.
QString line(const QString &time, const QString &calls, const QString &state)
{
    return time + QStringLiteral(": ") + calls + QStringLiteral(" | ") + state;
}

} // namespace

// Follows the chime through scripts, through a full day and through clock changes. Scripts and
// clock changes go through the rig's usual ticks; the full day calls the alarm and chime steps
// itself, in the same order, because the chime depends on the state the alarm step leaves.
class TestChimeStep : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        clockState() = ClockState{};
        // No real second is 60, so the first tick of a row begins a new second for the alarm step.
        clockState().LastSecond = 60;
        // With the character window up, a ringing tick logs exactly the calls in Ring and no
        // window switch.
        clockState().DisplayMode = ModeCharacter;
        QLocale::setDefault(QLocale(QStringLiteral("ja_JP")));
    }

    void cleanup()
    {
        clockState() = ClockState{};
        QLocale::setDefault(QLocale::c());
    }

    // The chime starts in second 0 of minute 0, stays held while ChimePlaying is 1, and is freed
    // by a later tick. The last two columns give that latch and the number of beeps at the end of
    // the script.
    void script_data()
    {
        QTest::addColumn<bool>("chimeOn");
        QTest::addColumn<bool>("alarmOn");
        QTest::addColumn<QTime>("alarm");
        QTest::addColumn<bool>("soundOpens");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("trace");
        QTest::addColumn<int>("chimePlaying");
        QTest::addColumn<int>("beeps");

        // An alarm time for rows with the alarm off. No script comes near it.
        const QTime none(12, 34, 56);

        // Nine more ticks follow the start within second 0. None of them may play again, and none
        // may free the clip early.
        QTest::newRow("midnight: one start, released at the first tick of second 1")
            << true << false << none << true << QStringList{"23:59:59.903", "00:00:00.003 x12"}
            << QStringList{line("00:00:00.003", "play", "I"), line("00:00:01.003", "free", "I")}
            << 0 << 0;

        QTest::newRow("any full hour, the hour itself not looked at")
            << true << false << none << true << QStringList{"13:59:59.903", "14:00:00.003 x11"}
            << QStringList{line("14:00:00.003", "play", "I"), line("14:00:01.003", "free", "I")}
            << 0 << 0;

        // Second 1 gets no tick at all here. The release tests for being outside the full-hour
        // second and does not wait for second 1 itself, so the tick at 14:00:03.003 frees the
        // clip.
        QTest::newRow("held until the next tick outside the second, however late")
            << true << false << none << true << QStringList{"14:00:00.503", "14:00:03.003"}
            << QStringList{line("14:00:00.503", "play", "I"), line("14:00:03.003", "free", "I")}
            << 0 << 0;

        QTest::newRow("chime off: nothing at the full hour")
            << false << false << none << true << QStringList{"13:59:59.903", "14:00:00.003 x11"}
            << QStringList{} << 0 << 0;

        // The step from 14:59:00.203 to 15:00:59.003 also passes over 15:00:00 without a tick.
        // Unlike an alarm, a full hour that was jumped over is not made up.
        QTest::newRow("second 0 of other minutes and minute 0 of other seconds stay silent")
            << true << false << none << true
            << QStringList{"14:01:00.003 x3", "14:59:00.003 x3", "15:00:59.003 x3",
                           "15:00:01.003 x3"}
            << QStringList{} << 0 << 0;

        // The stop comes at 14:00:00.403, but the alarm turns idle at the next new second,
        // 14:00:01.003. By then the full-hour second has passed.
        QTest::newRow("alarm ringing at the full hour: no chime, not made up")
            << true << true << QTime(13, 59, 59) << true
            << QStringList{"13:59:59.003 x15", "stop", "14:00:00.503 x10"}
            << QStringList{line("13:59:59.003", Ring, "R"), line("13:59:59.203", "cyan", "R"),
                           line("14:00:00.003", Ring, "R"), line("14:00:00.203", "cyan", "R"),
                           line("stop", "hideStop", "S"),   line("14:00:01.003", "cyan", "I")}
            << 0 << 0;

        // The stop during the clip leaves the state at S for all of second 0. Stopped silences the
        // chime just as ringing does; it takes idle to let it start.
        QTest::newRow("alarm stopped through the full-hour second: no chime")
            << true << true << QTime(13, 59, 59) << true
            << QStringList{"13:59:59.003 x10", "stop in clip", "14:00:00.003 x11"}
            << QStringList{line("13:59:59.003", Ring, "R"), line("13:59:59.203", "cyan", "R"),
                           line("14:00:00.003",
                                "orange showStop focusStop processEvents play hideStop free", "S"),
                           line("14:00:00.203", "cyan", "S"), line("14:00:01.003", "cyan", "I")}
            << 0 << 0;

        // The stopped alarm turns idle at the tick that begins the hour, before the chime step.
        QTest::newRow("alarm stopped in the second before: idle in time for the chime")
            << true << true << QTime(13, 59, 58) << true
            << QStringList{"13:59:58.003 x11", "stop", "13:59:59.103 x9", "14:00:00.003 x2"}
            << QStringList{line("13:59:58.003", Ring, "R"),
                           line("13:59:58.203", "cyan", "R"),
                           line("13:59:59.003", Ring, "R"),
                           line("stop", "hideStop", "S"),
                           line("13:59:59.203", "cyan", "S"),
                           line("14:00:00.003", "cyan play", "I")}
            << 1 << 0;

        QTest::newRow("an alarm at minute 0, second 0 takes the chime's place")
            << true << true << QTime(14, 0, 0) << true
            << QStringList{"13:59:59.903", "14:00:00.003 x11"}
            << QStringList{line("14:00:00.003", Ring, "R"), line("14:00:00.203", "cyan", "R"),
                           line("14:00:01.003", Ring, "R")}
            << 0 << 0;

        // The chime would be due for release at 14:00:01.003, but the alarm begins to ring at that
        // tick. The chime step leaves the held clip alone while the alarm is not idle, so the
        // release waits until 14:00:03.003, the tick at which the alarm step returns to idle. The
        // "free" inside Ring belongs to the alarm's own clip.
        QTest::newRow("alarm at second 1 while the chime is held: released when idle again")
            << true << true << QTime(14, 0, 1) << true
            << QStringList{"14:00:00.003 x21", "stop", "14:00:02.103 x10"}
            << QStringList{line("14:00:00.003", "play", "I"),     line("14:00:01.003", Ring, "R"),
                           line("14:00:01.203", "cyan", "R"),     line("14:00:02.003", Ring, "R"),
                           line("stop", "hideStop", "S"),         line("14:00:02.203", "cyan", "S"),
                           line("14:00:03.003", "cyan free", "I")}
            << 0 << 0;

        // The suspended alarm state covers all ten ticks of the full-hour second and blocks the
        // chime. After closing, the minute is still 0 but the second is 1, which is too late.
        QTest::newRow("settings open through the full-hour second: no chime, not made up")
            << true << false << none << true
            << QStringList{"13:59:59.903", "settings open", "14:00:00.003 x10", "settings closed",
                           "14:00:01.003 x3"}
            << QStringList{QStringLiteral("settings open | U"),
                           QStringLiteral("settings closed | I")}
            << 0 << 0;

        // The release hangs on the same switch as the start. With the chime off, the ticks from
        // 14:00:00.303 to 14:00:01.203 leave the clip held, and the first tick after switching on
        // frees it.
        QTest::newRow("switched off while held: released only once it is on again")
            << true << false << none << true
            << QStringList{"14:00:00.003 x3",  "settings open", "chime off",   "settings closed",
                           "14:00:00.303 x10", "chime on",      "14:00:01.303"}
            << QStringList{line("14:00:00.003", "play", "I"), QStringLiteral("settings open | U"),
                           QStringLiteral("settings closed | I"), line("14:00:01.303", "free", "I")}
            << 0 << 0;

        // Switching off and on again does not clear the latch, so the ticks from .303 on see a
        // chime already started and do not play it twice.
        QTest::newRow("on again within the full-hour second: released after that second")
            << true << false << none << true
            << QStringList{"14:00:00.003", "chime off", "14:00:00.103 x2", "chime on",
                           "14:00:00.303 x8"}
            << QStringList{line("14:00:00.003", "play", "I"), line("14:00:01.003", "free", "I")}
            << 0 << 0;

        // A failed start sets no latch, so the next tick tries again and beeps again. That gives
        // ten beeps from .003 to .903, and the ticks in second 1 have nothing to free.
        QTest::newRow("no sound: one beep per tick within the second, nothing held")
            << true << false << none << false << QStringList{"13:59:59.903", "14:00:00.003 x12"}
            << QStringList{line("14:00:00.003", "beep", "I"), line("14:00:00.103", "beep", "I"),
                           line("14:00:00.203", "beep", "I"), line("14:00:00.303", "beep", "I"),
                           line("14:00:00.403", "beep", "I"), line("14:00:00.503", "beep", "I"),
                           line("14:00:00.603", "beep", "I"), line("14:00:00.703", "beep", "I"),
                           line("14:00:00.803", "beep", "I"), line("14:00:00.903", "beep", "I")}
            << 0 << 10;

        // The hour falls inside start-up's wait; the greeting's shut-down comes before the free.
        QTest::newRow("the full hour during the greeting")
            << true << false << none << true
            << QStringList{"greeting", "14:00:00.003 x3", "greeting ends", "14:00:00.303 x8"}
            << QStringList{line("greeting", "play", "I"), line("14:00:00.003", "play", "I"),
                           line("greeting", "free", "I"), line("14:00:01.003", "free", "I")}
            << 0 << 0;
    }

    // Needs no starting counters from the row, since init has set them. The settings go in before
    // the first tick.
    void script()
    {
        QFETCH(bool, chimeOn);
        QFETCH(bool, alarmOn);
        QFETCH(QTime, alarm);
        QFETCH(bool, soundOpens);
        QFETCH(QStringList, script);

        setAlarmAndChime(alarmOn, alarm, chimeOn);
        const ClockState &s = clockState();

        AlarmRig rig(this);
        rig.sound.opens = soundOpens;
        rig.run(script);

        QTEST(rig.trace, "trace");
        QTEST(int(s.ChimePlaying), "chimePlaying");
        QTEST(rig.desk.beeps, "beeps");
        // Only a chime still held keeps the library open, with its one buffer.
        QCOMPARE(rig.sound.openCount, int(s.ChimePlaying));
        QCOMPARE(int(rig.sound.live.size()), int(s.ChimePlaying));
        QVERIFY(rig.sound.calls.filter(QStringLiteral("freed")).isEmpty());
    }

    // Gives the expected totals of a whole day. An alarm plays two clips, one in its own second
    // and one in the next, before the simulated stop takes effect.
    void simulatedDay_data()
    {
        QTest::addColumn<bool>("chimeOn");
        QTest::addColumn<bool>("alarmOn");
        QTest::addColumn<QTime>("alarm");
        QTest::addColumn<bool>("soundOpens");
        QTest::addColumn<QList<int>>("chimeHours");
        QTest::addColumn<int>("alarms");
        QTest::addColumn<int>("alarmClips");
        QTest::addColumn<int>("beeps");

        QList<int> allHours;
        for (int h = 0; h < 24; ++h)
            allHours << h;
        // Hours 1 to 23: an alarm at 00:00:00 keeps the state away from idle for that full hour.
        const QList<int> butMidnight = allHours.mid(1);

        QTest::newRow("24 chimes")
            << true << false << QTime(7, 30, 15) << true << allHours << 0 << 0 << 0;
        QTest::newRow("24 chimes and one alarm")
            << true << true << QTime(7, 30, 15) << true << allHours << 1 << 2 << 0;
        QTest::newRow("an alarm at midnight instead of its chime")
            << true << true << QTime(0, 0, 0) << true << butMidnight << 1 << 2 << 0;
        // The list leaves out hour 13 by joining hours 0 to 12 and 14 to 23.
        QTest::newRow("an alarm at 13:00:00 instead of its chime")
            << true << true << QTime(13, 0, 0) << true
            << (QList<int>() << allHours.mid(0, 13) << allHours.mid(14)) << 1 << 2 << 0;
        QTest::newRow("chime off")
            << false << true << QTime(7, 30, 15) << true << QList<int>{} << 1 << 2 << 0;
        // 24 full hours with ten failed tries each make 240 beeps, and the alarm adds one for each
        // of its two seconds, which gives 242. The list of chimes is empty because it is built
        // from successful plays.
        QTest::newRow("no sound all day: ten beeps an hour and two for the alarm")
            << true << true << QTime(7, 30, 15) << false << QList<int>{} << 1 << 0 << 242;
    }

    // Every tick of a day at its place on the wall clock. The user presses Stop at the fifth
    // tick of the second after the alarm's.
    void simulatedDay()
    {
        QFETCH(bool, chimeOn);
        QFETCH(bool, alarmOn);
        QFETCH(QTime, alarm);
        QFETCH(bool, soundOpens);
        QFETCH(QList<int>, chimeHours);
        QFETCH(int, alarms);
        QFETCH(int, alarmClips);
        QFETCH(int, beeps);

        setAlarmAndChime(alarmOn, alarm, chimeOn);
        const ClockState &s = clockState();

        AlarmRig rig(this);
        rig.sound.opens = soundOpens;

        QList<int> started;
        QStringList releasedAt;
        int ringingEpisodes = 0;
        int ringingClips = 0;
        // Kept from tick to tick so that a ring is counted when it starts from idle, and not once
        // for each tick it lasts.
        int16_t previousState = s.AlarmState;
        int ticks = 0;
        // In UTC, which the steps read the same way and which costs no time-zone look-ups.
        const QDateTime end(QDate(2026, 12, 19), QTime(0, 0), Qt::UTC);
        QDateTime moment(QDate(2026, 12, 18), QTime(0, 0, 0, ClockTick::MarginMs), Qt::UTC);
        while (moment < end) {
            // The log keeps growing through the day, so each tick looks just at the part added
            // after this mark.
            const qsizetype mark = rig.desk.log.size();
            rig.clock.set(moment);
            // The tick's two sound steps in its order; the texts it writes first play no part.
            rig.app.alarm().CheckAlarm(moment);
            rig.app.chime().CheckChime(moment);
            ++ticks;
            const QStringList calls = rig.desk.log.mid(mark);
            const QTime time = moment.time();
            // In these logs processEvents appears when the alarm rings and not when a chime starts
            // or ends. It therefore decides whether a play counts as an alarm clip or as a chime,
            // and keeps the alarm's own free out of the chime releases.
            if (calls.contains(QStringLiteral("processEvents"))) {
                ringingClips += int(calls.count(QStringLiteral("play")));
            } else {
                if (calls.contains(QStringLiteral("play")))
                    started << time.hour();
                if (calls.contains(QStringLiteral("free")))
                    releasedAt << time.toString(QStringLiteral("HH:mm:ss.zzz"));
            }
            if (s.AlarmState == AlarmRinging && previousState == AlarmIdle)
                ++ringingEpisodes;
            previousState = s.AlarmState;
            // Index 4 is the fifth tick. The alarm's own second is left out because a stop there
            // would be undone by the next matching tick; one second later the stop holds, and the
            // following second turns the alarm idle.
            if (s.AlarmState == AlarmRinging && time.second() != alarm.second() &&
                s.TicksThisSecond == 4)
                rig.desk.clickStop();
            // The simulation moves on by the delay the clock's own function gives, so a wrong
            // delay would drift and show up in the tick count or in the release times below.
            moment = moment.addMSecs(ClockTick::delayUntilNextTick(time.msec()));
        }

        // Ten ticks in each of 86400 seconds, 864000 in all.
        QCOMPARE(ticks, 24 * 60 * 60 * 10);
        QCOMPARE(started, chimeHours);
        QStringList expectedReleases;
        // Each chime must be freed at the first tick of second 1 in its own hour, so a release
        // that is late by a single tick fails the comparison.
        for (int h : chimeHours)
            expectedReleases
                << QTime(h, 0, 1, ClockTick::MarginMs).toString(QStringLiteral("HH:mm:ss.zzz"));
        QCOMPARE(releasedAt, expectedReleases);
        QCOMPARE(ringingEpisodes, alarms);
        QCOMPARE(ringingClips, alarmClips);
        QCOMPARE(rig.desk.beeps, beeps);
        QCOMPARE(s.AlarmState, int16_t(AlarmIdle));
        QCOMPARE(s.ChimePlaying, int16_t(0));
        // Every buffer made was freed, and every opening of the library shut again.
        QCOMPARE(int(rig.sound.created.size()), int(chimeHours.size()) + alarmClips);
        QVERIFY(rig.sound.live.empty());
        QCOMPARE(rig.sound.openCount, 0);
        QVERIFY(rig.sound.calls.filter(QStringLiteral("freed")).isEmpty());
    }

    // Ticks at given moments, the clock stepped between them as the rows say: a full hour
    // chimes at most once per date and hour. A tick may name its offset from UTC ("+02:00"),
    // as the system clock gives it; without one it is in the local zone.
    void oncePerDateAndHour_data()
    {
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<int>("chimes");

        QTest::newRow("a step back across 07:00:00 chimes once")
            << QStringList{"2026-12-18 06:59:59.003", "2026-12-18 07:00:00.003",
                           "2026-12-18 07:00:01.003", "2026-12-18 07:00:05.003",
                           "2026-12-18 06:59:58.003", "2026-12-18 06:59:59.003",
                           "2026-12-18 07:00:00.003", "2026-12-18 07:00:01.003"}
            << 1;
        // Remembering just the last hour chimed would not be enough: after the step back that is
        // 08:00, and 07:00 would sound again. The row also ends inside second 0, where a wrong
        // chime would still be held.
        QTest::newRow("a step back across two full hours chimes each once")
            << QStringList{"2026-12-18 07:00:00.003", "2026-12-18 07:00:01.003",
                           "2026-12-18 08:00:00.003", "2026-12-18 08:00:01.003",
                           "2026-12-18 06:59:59.003", "2026-12-18 07:00:00.003",
                           "2026-12-18 07:00:01.003", "2026-12-18 08:00:00.003"}
            << 2;
        QTest::newRow("the same hour of the next day chimes again")
            << QStringList{"2026-12-18 07:00:00.003", "2026-12-18 07:00:01.003",
                           "2026-12-19 07:00:00.003", "2026-12-19 07:00:01.003"}
            << 2;
        QTest::newRow("the hours one after another each chime")
            << QStringList{"2026-12-18 07:00:00.003", "2026-12-18 07:00:01.003",
                           "2026-12-18 08:00:00.003", "2026-12-18 08:00:01.003"}
            << 2;
        // Berlin on 2026-10-25: at 03:00 summer time the clock goes back to 02:00 winter time.
        QTest::newRow("the night back to winter time: 02:00 CEST and 02:00 CET each chime")
            << QStringList{"2026-10-25 01:59:59.903 +02:00", "2026-10-25 02:00:00.003 +02:00",
                           "2026-10-25 02:00:01.003 +02:00", "2026-10-25 02:59:59.903 +02:00",
                           "2026-10-25 02:00:00.003 +01:00", "2026-10-25 02:00:01.003 +01:00",
                           "2026-10-25 03:00:00.003 +01:00", "2026-10-25 03:00:01.003 +01:00"}
            << 3;
        // Here the offset stays at +01:00, so the second 02:00 is the very same moment as the
        // first and must stay silent.
        QTest::newRow("the night back to winter time: a step back across 02:00 CET chimes once")
            << QStringList{"2026-10-25 02:00:00.003 +01:00", "2026-10-25 02:00:01.003 +01:00",
                           "2026-10-25 01:59:58.003 +01:00", "2026-10-25 02:00:00.003 +01:00",
                           "2026-10-25 02:00:01.003 +01:00"}
            << 1;
        // 14:00 at +02:00 is 12:00 UTC and 14:00 at +01:00 is 13:00 UTC, so an hour has really
        // passed between the two chimes.
        QTest::newRow("a move west, back to a local hour already chimed, chimes it again")
            << QStringList{"2026-12-18 14:00:00.003 +02:00", "2026-12-18 14:00:01.003 +02:00",
                           "2026-12-18 13:30:00.003 +01:00", "2026-12-18 13:59:59.903 +01:00",
                           "2026-12-18 14:00:00.003 +01:00", "2026-12-18 14:00:01.003 +01:00"}
            << 2;
        // 14:00:00.103 at +02:00 and 15:00:00.203 at +03:00 are 100 ms apart. The local hour
        // changes while the chime is held, yet no second one may start, and the tick at
        // 15:00:01.003 releases the first.
        QTest::newRow("a move east within the chimed second is still the one full hour")
            << QStringList{"2026-12-18 14:00:00.003 +02:00", "2026-12-18 14:00:00.103 +02:00",
                           "2026-12-18 15:00:00.203 +03:00", "2026-12-18 15:00:01.003 +03:00"}
            << 1;
        // 07:00 at +05:45 is 01:15 UTC. The full hour has to be found in local time, as minute 0
        // never coincides with a full hour in UTC here.
        QTest::newRow("a quarter-hour zone: its full hours each chime")
            << QStringList{"2026-06-01 07:00:00.003 +05:45", "2026-06-01 07:00:01.003 +05:45",
                           "2026-06-01 08:00:00.003 +05:45", "2026-06-01 08:00:01.003 +05:45"}
            << 2;
    }

    // Runs a full tick for each moment and counts the chimes by the buffers created. The alarm is
    // off, so no buffer can come from it.
    void oncePerDateAndHour()
    {
        QFETCH(QStringList, ticks);
        QFETCH(int, chimes);
        setAlarmAndChime(false, QTime(0, 0), true);
        AlarmRig rig(this);
        for (const QString &tick : ticks) {
            const QDateTime moment = momentOf(tick);
            QVERIFY2(moment.isValid(), qPrintable(tick));
            rig.clock.set(moment);
            rig.app.onTick();
        }
        QCOMPARE(int(rig.sound.created.size()), chimes);
        // Each row has to end with the chime released or, where its last tick is a repeated full
        // hour, never started again.
        QCOMPARE(clockState().ChimePlaying, int16_t(0));
    }
};

// Needs no display, since the desk and the sound are the rig's own. The generated moc code must
// follow in this file because the class is declared here.
QTEST_GUILESS_MAIN(TestChimeStep)
#include "tst_chimestep.moc"
