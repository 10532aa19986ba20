// SPDX-License-Identifier: MIT
// What the clock's logic asks of its windows; the desktop windows implement it, tests fake it.
#pragma once

#include "ScreenLayout.h"

#include <QPointF>
#include <QSizeF>
#include <cstdint>

class QString;

class ClockWindows
{
public:
    virtual ~ClockWindows() = default;

    // Start-up: the menu form with its check marks, the compact window that carries the tick,
    // then the window of the saved mode, placed and shown.
    virtual void setTopMostChecked(bool checked) = 0;
    virtual void setModeChecks(bool compact) = 0;
    virtual void loadCompactWindow() = 0;
    virtual void placeWindow(int16_t mode, double top, double left) = 0;
    virtual void showWindow(int16_t mode) = 0;

    // Labels: the compact bar's one line, and Label1(0..2) of the character window.
    virtual void setCompactText(const QString &text) = 0;
    virtual void setCharacterText(int index, const QString &text) = 0;

    // Outer top-left corner of a display window in twips: x is Left, y is Top.
    virtual QPointF windowPosition(int16_t mode) const = 0;
    virtual QSizeF screenSizeTwips() const = 0;
    // Every screen of the desktop, the primary first, with the display windows' sizes; unless
    // told otherwise the primary screen alone.
    virtual ScreenLayout screenLayoutTwips() const
    {
        return ScreenLayout::single(screenSizeTwips());
    }

    // The ringing alarm.
    virtual void setDateTimeBackColor(uint32_t bgr) = 0;
    virtual void showStopButton() = 0;
    virtual void showCharacter() = 0;
    virtual void focusStopButton() = 0;
    virtual bool modalDialogOpen() const = 0;

    virtual void processEvents() = 0;
    virtual void showWriteError() = 0;
    // Ends the process at once: no event, tick, sound step or save runs after it.
    virtual void endProcess() = 0;
};
