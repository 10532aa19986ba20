// SPDX-License-Identifier: MIT
// Windows and sound for the alarm and chime tests: one log of what the steps ask for, in order,
// with the display mode, Stop button and focus kept the way the real windows keep them.
#pragma once

#include "core/ClockState.h"
#include "core/ClockWindows.h"
#include "core/Colours.h"
#include "support/FakeSoundLibrary.h"
#include "timekeeping/AlarmStep.h"
#include "voice/SoundLibrary.h"
#include "voice/VoiceHost.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>

inline QString colourName(uint32_t bgr)
{
    switch (bgr) {
    case Colours::Orange:
        return QStringLiteral("orange");
    case Colours::Cyan:
        return QStringLiteral("cyan");
    case Colours::Green:
        return QStringLiteral("green");
    default:
        return QStringLiteral("colour %1").arg(bgr, 6, 16, QLatin1Char('0'));
    }
}

class AlarmDesk final : public ClockWindows, public VoiceHost
{
public:
    QStringList log;
    int16_t shown = ModeCharacter; // the display window that is visible
    bool stopVisible = false;
    bool stopFocused = false;
    uint32_t colour = Colours::Cyan;
    bool modal = false;
    int beeps = 0;
    // Runs at every event pump, as queued events would.
    std::function<void()> onEvents;

    // What the user does.
    void clickStop()
    {
        log << QStringLiteral("hideStop");
        stopVisible = false;
        AlarmStep::stopPressed();
    }
    void switchToCompact()
    {
        log << QStringLiteral("showCompact");
        shown = ModeCompact;
        stopFocused = false;
        clockState().DisplayMode = ModeCompact;
    }

    void setDateTimeBackColor(uint32_t bgr) override
    {
        colour = bgr;
        log << colourName(bgr);
    }
    void showStopButton() override
    {
        stopVisible = true;
        log << QStringLiteral("showStop");
    }
    void showCharacter() override
    {
        shown = ModeCharacter;
        clockState().DisplayMode = ModeCharacter;
        log << QStringLiteral("showCharacter");
    }
    void focusStopButton() override
    {
        stopFocused = true;
        log << QStringLiteral("focusStop");
    }
    bool modalDialogOpen() const override { return modal; }
    void processEvents() override
    {
        log << QStringLiteral("processEvents");
        if (onEvents)
            onEvents();
    }

    int32_t soundWindowHandle() override { return 0x2a00001; }
    void beep() override
    {
        ++beeps;
        log << QStringLiteral("beep");
    }
    // Events run, then the end is asked, until it comes; no time passes.
    void waitForEnd(int, int, const std::function<bool()> &ended) override
    {
        do {
            if (onEvents)
                onEvents();
        } while (!ended());
    }

    // Not asked for by the alarm or the chime.
    void setTopMostChecked(bool) override {}
    void setModeChecks(bool) override {}
    void loadCompactWindow() override {}
    void placeWindow(int16_t, double, double) override {}
    void showWindow(int16_t mode) override { shown = mode; }
    void setCompactText(const QString &) override {}
    void setCharacterText(int, const QString &) override {}
    QPointF windowPosition(int16_t) const override { return {}; }
    QSizeF screenSizeTwips() const override { return {1920 * 15.0, 1080 * 15.0}; }
    void showWriteError() override {}
    void endProcess() override {}
};

// The recording sound library, with every start and release of a clip also written to the log,
// between the window calls around it.
class LoggedSound final : public SoundLibrary
{
public:
    LoggedSound(FakeSoundLibrary &inner, QStringList &log) : m_inner(inner), m_log(log) {}

    int32_t dsInit2(int32_t window, int32_t flags) override
    {
        return m_inner.dsInit2(window, flags);
    }
    void dsSetGlobalFocus(int32_t on) override { m_inner.dsSetGlobalFocus(on); }
    int32_t dsCreateRes(SoundResource &resource, int16_t flags) override
    {
        return m_inner.dsCreateRes(resource, flags);
    }
    void dsPlay(int32_t &buffer) override
    {
        m_log << QStringLiteral("play");
        m_inner.dsPlay(buffer);
    }
    int32_t dsIsPlaying(int32_t &buffer) override { return m_inner.dsIsPlaying(buffer); }
    void dsFree(int32_t &buffer) override
    {
        m_log << QStringLiteral("free");
        m_inner.dsFree(buffer);
    }
    void dsQuit() override { m_inner.dsQuit(); }

private:
    FakeSoundLibrary &m_inner;
    QStringList &m_log;
};
