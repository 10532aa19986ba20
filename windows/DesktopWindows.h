// SPDX-License-Identifier: MIT
// The clock's windows on the desktop: the menu form, the compact and character windows, the
// mode switches and always-on-top, and the dialogs the menu opens.
#pragma once

#include "core/ClockWindows.h"
#include "voice/VoiceHost.h"

#include <QObject>
#include <memory>

class ClockCommands;
class Form1;
class Form2;
class Form3;
class QPoint;
class QWidget;

class DesktopWindows : public QObject, public ClockWindows, public VoiceHost
{
    Q_OBJECT
public:
    explicit DesktopWindows(QObject *parent);
    ~DesktopWindows() override;

    // The clock whose commands the windows run; set once, before StartClock.
    void attach(ClockCommands &app);

    Form1 *form1();
    Form2 *form2();
    Form3 *form3(); // created, hidden, at its first use

    // The popup menu and the mode switches.
    void ShowPopupMenu();
    // The same menu opened from the keyboard, at the visible window's top-left client corner.
    void ShowPopupMenuFromKeyboard();
    void ShowCompact();
    void ShowCharacter();

    // Always on top.
    int32_t SetTopMost(QWidget *window, int16_t flag);
    void Form2_TopMost_Set();
    void Form3_TopMost_Set();
    void ApplyTopMost();

    // The six menu commands.
    void modeCompactClick();
    void modeMipochanClick();
    void mnuFileAlarmSetClick();
    void mnuFileTopMostClick();
    void mnuFileVersionClick();
    void mnuFileExitClick();

    // ClockWindows
    void setTopMostChecked(bool checked) override;
    void setModeChecks(bool compact) override;
    void loadCompactWindow() override;
    void placeWindow(int16_t mode, double top, double left) override;
    void showWindow(int16_t mode) override;
    void setCompactText(const QString &text) override;
    void setCharacterText(int index, const QString &text) override;
    QPointF windowPosition(int16_t mode) const override;
    QSizeF screenSizeTwips() const override;
    ScreenLayout screenLayoutTwips() const override;
    void setDateTimeBackColor(uint32_t bgr) override;
    void showStopButton() override;
    void showCharacter() override;
    void focusStopButton() override;
    bool modalDialogOpen() const override;
    void processEvents() override;
    void showWriteError() override;
    void endProcess() override;

    // VoiceHost
    int32_t soundWindowHandle() override;
    void beep() override;
    void waitForEnd(int firstCheckMs, int pollMs, const std::function<bool()> &ended) override;

private:
    void showPopupMenuAt(const QPoint &position);
    void form2Activated();
    void form3Activated();
    void form2DragEnded();

    ClockCommands *m_app = nullptr;
    std::unique_ptr<Form1> m_form1;
    std::unique_ptr<Form2> m_form2;
    std::unique_ptr<Form3> m_form3;
};
