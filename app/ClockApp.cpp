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

ClockApp::ClockApp(const Clock &clock, ClockWindows &windows, VoicePlayer &voice, QObject *parent)
    : QObject(parent), m_clock(clock), m_windows(windows), m_voice(voice),
      m_texts(std::make_unique<ClockTexts>(clock)),
      m_alarm(std::make_unique<AlarmStep>(clock, windows, voice)),
      m_chime(std::make_unique<ChimeStep>(clock, voice)), m_tick(new ClockTick(
                                                              clock, [this] { onTick(); }, this))
{
}

ClockApp::~ClockApp() = default;

void ClockApp::StartClock()
{
    ClockState &s = clockState();
    LoadSettings(m_windows);

    s.ChimePlaying = 0;
    s.AlarmState = AlarmIdle;
    s.LastSecond = 60; // no second of a minute: the first tick begins a new second
    s.TicksThisSecond = 0;

    m_windows.setTopMostChecked(s.TopMost == 1);

    m_windows.loadCompactWindow();
    m_tick->start();

    if (s.DisplayMode == ModeCompact) {
        m_windows.placeWindow(ModeCompact, s.WinTop, s.WinLeft);
        m_windows.showWindow(ModeCompact);
        m_windows.setCompactText(m_texts->FormatDateText() + m_texts->FormatTimeText());
        m_windows.setModeChecks(true);
    } else {
        m_windows.placeWindow(ModeCharacter, s.WinTop, s.WinLeft);
        m_windows.showWindow(ModeCharacter);
        m_windows.setCharacterText(0, m_texts->FormatDateText());
        m_windows.setCharacterText(1, m_texts->FormatTimeText());
        m_windows.setCharacterText(2, m_texts->FormatAlarmTimeText());
        m_windows.setModeChecks(false);
    }

    m_windows.processEvents();
    m_voice.PlayVoice(); // the greeting
}

void ClockApp::EndClock()
{
    SaveSettings(m_windows);
    m_windows.endProcess();
}

void ClockApp::RefreshClockTexts()
{
    // One reading of the clock for all three labels, so they never straddle a second or a day.
    const QDateTime moment = m_clock.now();
    const QString date = ClockTexts::dateText(moment, m_texts->locale());
    const QString time = ClockTexts::timeText(moment, m_texts->locale());
    m_windows.setCompactText(date + time);
    m_windows.setCharacterText(0, date);
    m_windows.setCharacterText(1, time);
}

void ClockApp::onTick()
{
    RefreshClockTexts();
    m_alarm->CheckAlarm();
    m_chime->CheckChime();
}
