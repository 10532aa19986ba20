// SPDX-License-Identifier: MIT
// The real ClockApp, VoicePlayer and steps on a fake clock, windows and sound library, driven by
// a script of tick times and user actions; what each of them caused is written to a trace.
#pragma once

#include "AlarmDesk.h"
#include "app/ClockApp.h"
#include "core/ClockState.h"
#include "support/FakeClock.h"
#include "support/FakeSoundLibrary.h"
#include "voice/VoicePlayer.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

// The settings that the alarm and the chime steps read.
inline void setAlarmAndChime(bool alarmOn, const QTime &alarm, bool chimeOn)
{
    ClockState &s = clockState();
    s.AlarmEnabled = alarmOn ? 1 : 0;
    s.AlarmHour = static_cast<int16_t>(alarm.hour());
    s.AlarmMinute = static_cast<int16_t>(alarm.minute());
    s.AlarmSecond = static_cast<int16_t>(alarm.second());
    s.ChimeEnabled = chimeOn ? 1 : 0;
}

// A tick's moment written "2026-12-18 07:00:00.003", in the local zone, or with its offset
// from UTC as the system clock gives it, "2026-10-25 02:00:00.003 +01:00"; invalid if neither.
inline QDateTime momentOf(const QString &text)
{
    QDateTime moment =
        QDateTime::fromString(text.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (text.size() == 23)
        return moment;
    const QTime offset = QTime::fromString(text.mid(25), QStringLiteral("HH:mm"));
    const QChar sign = text.size() == 30 ? text.at(24) : QChar();
    if (!offset.isValid() || (sign != QLatin1Char('+') && sign != QLatin1Char('-')))
        return {};
    const int seconds = offset.msecsSinceStartOfDay() / 1000;
    return QDateTime(moment.date(), moment.time(), Qt::OffsetFromUTC,
                     sign == QLatin1Char('-') ? -seconds : seconds);
}

// Script items: a tick time "07:00:00.003", or "07:00:00.003 x12" for twelve ticks 100 ms
// apart; "stop" (a click between ticks), "stop in clip" (a click while the next clip plays),
// "compact" (the user switches to the compact window), "focus elsewhere", "about opens",
// "about closes", "settings open", "settings closed" (with the alarm suspended in between, as
// the settings command does), "chime off", "chime on", "greeting" (start-up's PlayVoice: the
// items after it run inside its wait) and "greeting ends" (its clip ends).
//
// Trace lines: "<item>: <calls> | <state>", written when the item caused calls or changed
// AlarmState (I, R, S, U). Calls are the window calls, "play" and "free" of a clip, and "beep".
class AlarmRig
{
public:
    explicit AlarmRig(QObject *parent)
        : logged(sound, desk.log), voice(logged, desk, clock), app(clock, desk, voice, parent)
    {
        desk.onEvents = [this] { onEvents(); };
    }

    FakeClock clock;
    AlarmDesk desk;
    FakeSoundLibrary sound;
    LoggedSound logged;
    VoicePlayer voice;
    ClockApp app;
    QStringList trace;

    static QDateTime at(const QTime &time) { return QDateTime(QDate(2026, 12, 18), time); }

    void run(const QStringList &script)
    {
        for (const QString &item : script)
            expand(item);
        m_mark = desk.log.size();
        m_lastState = clockState().AlarmState;
        while (!m_queue.isEmpty())
            runItem(m_queue.takeFirst());
    }

    void tick(const QTime &time)
    {
        clock.set(at(time));
        m_inTick = true;
        app.onTick();
        m_inTick = false;
    }

private:
    static QString letter(int16_t state)
    {
        switch (state) {
        case AlarmIdle:
            return QStringLiteral("I");
        case AlarmRinging:
            return QStringLiteral("R");
        case AlarmStopped:
            return QStringLiteral("S");
        case AlarmSuspended:
            return QStringLiteral("U");
        default:
            return QString::number(state);
        }
    }

    static void badScript(const QString &item)
    {
        std::fprintf(stderr, "bad script item: %s\n", qPrintable(item));
        std::abort();
    }

    void expand(const QString &item)
    {
        static const QRegularExpression repeated(QStringLiteral("^(\\S+) x(\\d+)$"));
        const QRegularExpressionMatch match = repeated.match(item);
        if (!match.hasMatch()) {
            m_queue << item;
            return;
        }
        QTime time = QTime::fromString(match.captured(1), QStringLiteral("HH:mm:ss.zzz"));
        if (!time.isValid())
            badScript(item);
        for (int i = 0; i < match.captured(2).toInt(); ++i) {
            m_queue << time.toString(QStringLiteral("HH:mm:ss.zzz"));
            time = time.addMSecs(100);
        }
    }

    void flush(const QString &label)
    {
        const QStringList calls = desk.log.mid(m_mark);
        m_mark = desk.log.size();
        const int16_t state = clockState().AlarmState;
        if (calls.isEmpty() && state == m_lastState)
            return;
        m_lastState = state;
        trace << label + (calls.isEmpty() ? QString() : QStringLiteral(": ") + calls.join(' ')) +
                     QStringLiteral(" | ") + letter(state);
    }

    void runItem(const QString &item)
    {
        ClockState &s = clockState();
        flush(m_labels.isEmpty() ? QString() : m_labels.last());
        m_labels << item;
        if (item == QLatin1String("greeting")) {
            greeting();
        } else if (item == QLatin1String("greeting ends")) {
            sound.live[m_greetingBuffer] = 0;
            m_greetingEnded = true;
        } else if (item == QLatin1String("stop")) {
            desk.clickStop();
        } else if (item == QLatin1String("stop in clip")) {
            m_stopInClip = true;
        } else if (item == QLatin1String("compact")) {
            desk.switchToCompact();
        } else if (item == QLatin1String("focus elsewhere")) {
            desk.stopFocused = false;
        } else if (item == QLatin1String("about opens")) {
            desk.modal = true;
        } else if (item == QLatin1String("about closes")) {
            desk.modal = false;
        } else if (item == QLatin1String("settings open")) {
            m_savedState = s.AlarmState;
            s.AlarmState = AlarmSuspended;
        } else if (item == QLatin1String("settings closed")) {
            s.AlarmState = m_savedState;
        } else if (item == QLatin1String("chime off")) {
            s.ChimeEnabled = 0;
        } else if (item == QLatin1String("chime on")) {
            s.ChimeEnabled = 1;
        } else {
            const QTime time = QTime::fromString(item, QStringLiteral("HH:mm:ss.zzz"));
            if (!time.isValid())
                badScript(item);
            tick(time);
        }
        flush(item);
        m_labels.removeLast();
    }

    void greeting()
    {
        const int polls = sound.pollsPerClip;
        sound.pollsPerClip = 1 << 30; // plays until "greeting ends"
        m_inGreeting = true;
        m_greetingEnded = false;
        m_greetingBuffer = -1;
        voice.PlayVoice();
        m_inGreeting = false;
        sound.pollsPerClip = polls;
    }

    void onEvents()
    {
        if (m_inTick) {
            // The tick's own event pumps deliver clicks but never another tick.
            if (m_stopInClip && voice.isWaiting()) {
                m_stopInClip = false;
                desk.clickStop();
            }
            return;
        }
        if (!m_inGreeting || m_greetingEnded)
            return;
        if (m_greetingBuffer < 0) {
            m_greetingBuffer = clockState().AlarmBuffer;
            sound.pollsPerClip = 3;
        }
        if (m_queue.isEmpty())
            runItem(QStringLiteral("greeting ends"));
        else
            runItem(m_queue.takeFirst());
    }

    QStringList m_queue;
    QStringList m_labels;
    qsizetype m_mark = 0;
    int16_t m_lastState = AlarmIdle;
    int16_t m_savedState = AlarmIdle;
    bool m_inTick = false;
    bool m_stopInClip = false;
    bool m_inGreeting = false;
    bool m_greetingEnded = false;
    int32_t m_greetingBuffer = -1;
};
