// SPDX-License-Identifier: MIT
// Start-up, the tick's three steps and shutdown of the clock, tying its parts together.
#pragma once

#include "core/SettingsDirectory.h"
#include "core/SettingsFile.h"
#include "windows/ClockCommands.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <memory>

class AlarmStep;
class ChimeStep;
class Clock;
class ClockTexts;
class ClockTick;
class ClockWindows;
class QDateTime;
class VoicePlayer;

class ClockApp : public QObject, public ClockCommands
{
    Q_OBJECT
public:
    ClockApp(const Clock &clock, ClockWindows &windows, VoicePlayer &voice, QObject *parent);
    ~ClockApp() override;

    // Where the settings are read and saved; until this is called, zozeduv.ini in the current
    // directory.
    void setSettingsPlace(const SettingsDirectory::Place &place) { m_settings = place; }

    void StartClock();
    // Saves the settings, then ends the process at once.
    void EndClock() override;
    // The session ends (logout, shutdown, SIGTERM, SIGHUP, SIGINT): EndClock, except that a
    // write error goes to stderr, since a box would hold the logout up.
    void EndSession();
    // The session manager asks for the data to be kept, at a logout or a checkpoint: saves as
    // EndSession does and goes on running.
    void CommitSession();

    // Writes the date and time texts of a moment into both display windows.
    void RefreshClockTexts(const QDateTime &moment);
    // One tick: one reading of the clock, then the texts, the alarm step, the chime step.
    void onTick();

    ClockTexts &texts() override { return *m_texts; }
    ClockTick &tick() { return *m_tick; }
    AlarmStep &alarm() { return *m_alarm; }
    ChimeStep &chime() { return *m_chime; }
    VoicePlayer &voice() override { return m_voice; }

private:
    // Saves, unless the settings' folder is refused, which is then said on stderr.
    void save(WriteErrorReport report);

    const Clock &m_clock;
    ClockWindows &m_windows;
    VoicePlayer &m_voice;
    std::unique_ptr<ClockTexts> m_texts;
    std::unique_ptr<AlarmStep> m_alarm;
    std::unique_ptr<ChimeStep> m_chime;
    ClockTick *m_tick;
    SettingsDirectory::Place m_settings{QStringLiteral("."), QString(), QString()};

    // What the labels show: the date text is built only when the date changes, and a tick
    // within the second already shown writes nothing.
    QDate m_shownDate;
    qint64 m_shownSecond = -1;
    QString m_dateText;
};
