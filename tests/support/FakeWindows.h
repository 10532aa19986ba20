// SPDX-License-Identifier: MIT
// Records what the clock's logic asks of its windows, in order, for the tests to compare.
#pragma once

#include "core/ClockWindows.h"
#include "voice/VoiceHost.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class FakeWindows final : public ClockWindows, public VoiceHost
{
public:
    QStringList calls;
    QString compactText;
    QString characterText[3];
    QPointF positions[2]; // Left, Top in twips, by mode
    QSizeF screen{1920 * 15.0, 1080 * 15.0};
    // The screens side by side, when the test names them; otherwise the one screen above.
    std::optional<ScreenLayout> layout;
    bool modal = false;
    uint32_t dateTimeBackColor = 0;
    int beeps = 0;
    int writeErrors = 0;
    int endedProcess = 0;
    // Runs inside every event pump, as events would.
    std::function<void()> onEvents;

    void setTopMostChecked(bool checked) override
    {
        calls << QStringLiteral("topMostChecked=%1").arg(checked);
    }
    void setModeChecks(bool compact) override
    {
        calls << QStringLiteral("modeChecks compact=%1").arg(compact);
    }
    void loadCompactWindow() override { calls << QStringLiteral("loadCompact"); }
    void placeWindow(int16_t mode, double top, double left) override
    {
        positions[mode == 0 ? 0 : 1] = QPointF(left, top);
        calls << QStringLiteral("place %1 %2,%3").arg(mode).arg(top).arg(left);
    }
    void showWindow(int16_t mode) override { calls << QStringLiteral("show %1").arg(mode); }
    void setCompactText(const QString &text) override { compactText = text; }
    void setCharacterText(int index, const QString &text) override { characterText[index] = text; }
    QPointF windowPosition(int16_t mode) const override { return positions[mode == 0 ? 0 : 1]; }
    QSizeF screenSizeTwips() const override { return screen; }
    ScreenLayout screenLayoutTwips() const override
    {
        return layout ? *layout : ScreenLayout::single(screen);
    }
    void setDateTimeBackColor(uint32_t bgr) override
    {
        dateTimeBackColor = bgr;
        calls << QStringLiteral("backColor %1").arg(bgr, 6, 16, QLatin1Char('0'));
    }
    void showStopButton() override { calls << QStringLiteral("showStop"); }
    void showCharacter() override { calls << QStringLiteral("showCharacter"); }
    void focusStopButton() override { calls << QStringLiteral("focusStop"); }
    bool modalDialogOpen() const override { return modal; }
    void processEvents() override
    {
        calls << QStringLiteral("processEvents");
        if (onEvents)
            onEvents();
    }
    void showWriteError() override { ++writeErrors; }
    void endProcess() override { ++endedProcess; }

    int32_t soundWindowHandle() override { return 0x2a00001; }
    void beep() override
    {
        ++beeps;
        calls << QStringLiteral("beep");
    }
    // Events run, then the end is asked, until it comes; no time passes.
    void waitForEnd(int, int, const std::function<bool()> &ended) override
    {
        do {
            if (onEvents)
                onEvents();
        } while (!ended());
    }
};
