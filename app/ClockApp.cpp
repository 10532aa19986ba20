// SPDX-License-Identifier: MIT
// The clock's life: StartClock in its fixed order, the tick, and EndClock.
#include "ClockApp.h"

#include "core/Clock.h"
#include "core/ClockState.h"
#include "core/ClockWindows.h"
#include "core/SettingsFile.h"
#include "timekeeping/AlarmStep.h"
#include "timekeeping/ChimeStep.h"
#include "timekeeping/ClockTexts.h"
#include "timekeeping/ClockTick.h"
#include "voice/VoicePlayer.h"

#include <cstdio>

ClockApp::ClockApp(const Clock &clock, ClockWindows &windows, VoicePlayer &voice, QObject *parent)
    : QObject(parent), m_clock(clock), m_windows(windows), m_voice(voice),
      m_texts(std::make_unique<ClockTexts>(clock)),
      m_alarm(std::make_unique<AlarmStep>(windows, voice)),
      m_chime(std::make_unique<ChimeStep>(voice)), m_tick(new ClockTick(
                                                       clock, [this] { onTick(); }, this))
{
}

ClockApp::~ClockApp() = default;

void ClockApp::StartClock()
{
    ClockState &s = clockState();
    if (!m_settings.refusal.isEmpty())
        SettingsFile::setDefaults();
    else if (!m_settings.seed.isEmpty())
        LoadSettings(m_windows, m_settings.seed);
    else
        LoadSettings(m_windows);

    s.ChimePlaying = 0;
    s.AlarmState = AlarmIdle;
    s.LastSecond = 60; // no second of a minute: the first tick begins a new second
    s.TicksThisSecond = 0;

    m_windows.setTopMostChecked(s.TopMost == 1);

    m_windows.loadCompactWindow();
    m_tick->start();

    // The date and the time of one reading, so the two texts never straddle a second.
    const QDateTime moment = m_clock.now();
    if (s.DisplayMode == ModeCompact) {
        m_windows.placeWindow(ModeCompact, s.WinTop, s.WinLeft);
        m_windows.showWindow(ModeCompact);
        m_windows.setCompactText(m_texts->dateText(moment) + m_texts->timeText(moment));
        m_windows.setModeChecks(true);
    } else {
        m_windows.placeWindow(ModeCharacter, s.WinTop, s.WinLeft);
        m_windows.showWindow(ModeCharacter);
        m_windows.setCharacterText(0, m_texts->dateText(moment));
        m_windows.setCharacterText(1, m_texts->timeText(moment));
        m_windows.setCharacterText(2, m_texts->FormatAlarmTimeText());
        m_windows.setModeChecks(false);
    }

    m_windows.processEvents();
    m_voice.PlayVoice(); // the greeting
}

void ClockApp::save(WriteErrorReport report)
{
    if (m_settings.refusal.isEmpty()) {
        SaveSettings(m_windows, QString::fromLatin1(SettingsFile::FileName), report);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(m_settings.refusalLine(true)));
}

void ClockApp::EndClock()
{
    save(WriteErrorReport::Box);
    m_windows.endProcess();
}

void ClockApp::EndSession()
{
    CommitSession();
    m_windows.endProcess();
}

void ClockApp::CommitSession()
{
    save(WriteErrorReport::Stderr);
}

void ClockApp::RefreshClockTexts(const QDateTime &moment)
{
    // The texts show whole seconds: nine ticks in ten find the labels already right. A label
    // keeps its text until the next write, so skipping these writes shows the same.
    const QDate date = moment.date();
    const qint64 second = moment.time().msecsSinceStartOfDay() / 1000;
    if (date == m_shownDate && second == m_shownSecond)
        return;
    if (date != m_shownDate) {
        m_dateText = m_texts->dateText(moment);
        m_shownDate = date;
    }
    m_shownSecond = second;
    const QString time = m_texts->timeText(moment);
    m_windows.setCompactText(m_dateText + time);
    m_windows.setCharacterText(0, m_dateText);
    m_windows.setCharacterText(1, time);
}

void ClockApp::onTick()
{
    // One reading for the whole tick: the texts, the alarm and the chime see the same moment.
    const QDateTime moment = m_clock.now();
    RefreshClockTexts(moment);
    m_alarm->CheckAlarm(moment);
    m_chime->CheckChime(moment);
}
