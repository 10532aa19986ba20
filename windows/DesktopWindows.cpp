// SPDX-License-Identifier: MIT
// The windows' side of the clock: what start-up, the tick and the alarm ask of the windows,
// and the commands of the popup menu.
#include "DesktopWindows.h"

#include "ClockCommands.h"
#include "Form1.h"
#include "Form2.h"
#include "Form3.h"
#include "Form4.h"
#include "FrmAbout.h"
#include "WindowMetrics.h"
#include "core/ClockState.h"
#include "core/Colours.h"
#include "core/Twips.h"
#include "platform/windowpos/SetWindowPos.h"
#include "timekeeping/AlarmStep.h"
#include "timekeeping/ClockTexts.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// Qt flips a checkable action before it reports the click; the menu commands decide about
// their own check marks, so each one starts by putting the mark back as the user saw it.
bool checkedBeforeClick(QAction *action)
{
    const bool before = !action->isChecked();
    action->setChecked(before);
    return before;
}

} // namespace

DesktopWindows::DesktopWindows(QObject *parent) : QObject(parent) {}

DesktopWindows::~DesktopWindows() = default;

void DesktopWindows::attach(ClockCommands &app)
{
    m_app = &app;
}

Form1 *DesktopWindows::form1()
{
    if (!m_form1) {
        m_form1 = std::make_unique<Form1>();
        connect(m_form1->modeCompact, &QAction::triggered, this, &DesktopWindows::modeCompactClick);
        connect(m_form1->modeMipochan, &QAction::triggered, this,
                &DesktopWindows::modeMipochanClick);
        connect(m_form1->mnuFileAlarmSet, &QAction::triggered, this,
                &DesktopWindows::mnuFileAlarmSetClick);
        connect(m_form1->mnuFileTopMost, &QAction::triggered, this,
                &DesktopWindows::mnuFileTopMostClick);
        connect(m_form1->mnuFileVersion, &QAction::triggered, this,
                &DesktopWindows::mnuFileVersionClick);
        connect(m_form1->mnuFileExit, &QAction::triggered, this, &DesktopWindows::mnuFileExitClick);
    }
    return m_form1.get();
}

Form2 *DesktopWindows::form2()
{
    if (!m_form2) {
        m_form2 = std::make_unique<Form2>();
        // Load: place at the kept position, no drag in progress.
        const ClockState &s = clockState();
        m_form2->setTop(s.WinTop);
        m_form2->setLeft(s.WinLeft);
        m_form2->Dragging = 0;
        connect(m_form2.get(), &Form2::activated, this, &DesktopWindows::form2Activated);
        connect(m_form2.get(), &Form2::popupRequested, this, &DesktopWindows::ShowPopupMenu);
        connect(m_form2.get(), &Form2::keyboardMenuRequested, this,
                &DesktopWindows::ShowPopupMenuFromKeyboard);
        connect(m_form2.get(), &Form2::doubleClicked, this, &DesktopWindows::ShowCharacter);
        connect(m_form2.get(), &Form2::dragEnded, this, &DesktopWindows::form2DragEnded);
        connect(m_form2.get(), &Form2::closeRequested, this, &DesktopWindows::mnuFileExitClick);
    }
    return m_form2.get();
}

Form3 *DesktopWindows::form3()
{
    if (!m_form3) {
        m_form3 = std::make_unique<Form3>();
        const ClockState &s = clockState();
        m_form3->setTop(s.WinTop);
        m_form3->setLeft(s.WinLeft);
        connect(m_form3.get(), &Form3::activated, this, &DesktopWindows::form3Activated);
        connect(m_form3.get(), &Form3::popupRequested, this, &DesktopWindows::ShowPopupMenu);
        connect(m_form3.get(), &Form3::keyboardMenuRequested, this,
                &DesktopWindows::ShowPopupMenuFromKeyboard);
        connect(m_form3.get(), &Form3::doubleClicked, this, &DesktopWindows::ShowCompact);
        connect(m_form3.get(), &Form3::stopClicked, this, [] { AlarmStep::stopPressed(); });
        connect(m_form3.get(), &Form3::closeRequested, this, &DesktopWindows::mnuFileExitClick);
    }
    return m_form3.get();
}

// --- the popup menu and the mode switches ---

void DesktopWindows::ShowPopupMenu()
{
    showPopupMenuAt(QCursor::pos());
}

void DesktopWindows::ShowPopupMenuFromKeyboard()
{
    // The keyboard has no pointer to open at; the window's corner is where the eye looks.
    const ClockState &s = clockState();
    showPopupMenuAt(s.DisplayMode == ModeCompact ? form2()->clientCorner()
                                                 : form3()->clientCorner());
}

void DesktopWindows::showPopupMenuAt(const QPoint &position)
{
    const ClockState &s = clockState();
    if (s.AlarmState == AlarmRinging || s.AlarmState == AlarmStopped)
        return;
    form1()->mnuFile->exec(position);
}

void DesktopWindows::ShowCompact()
{
    ClockState &s = clockState();
    s.WinTop = Twips::toStoredPosition(form3()->Top());
    s.WinLeft = Twips::toStoredPosition(form3()->Left());
    form3()->hide();
    form2()->setTop(s.WinTop);
    form2()->setLeft(s.WinLeft);
    s.DisplayMode = ModeCompact;
    form2()->show();
    form2()->activateWindow();
}

void DesktopWindows::ShowCharacter()
{
    ClockState &s = clockState();
    s.WinTop = Twips::toStoredPosition(form2()->Top());
    s.WinLeft = Twips::toStoredPosition(form2()->Left());
    form2()->hide();
    form3()->setTop(s.WinTop);
    form3()->setLeft(s.WinLeft);
    s.DisplayMode = ModeCharacter;
    form3()->show();
    form3()->activateWindow();
}

// --- always on top ---

int32_t DesktopWindows::SetTopMost(QWidget *window, int16_t flag)
{
    const WindowPos::HWND handle = static_cast<WindowPos::HWND>(window->winId());
    const WindowPos::HWND after = flag != 0 ? WindowPos::HWND_TOPMOST : WindowPos::HWND_NOTOPMOST;
    return WindowPos::SetWindowPos(handle, after, 0, 0, 0, 0,
                                   WindowPos::SWP_NOSIZE | WindowPos::SWP_NOMOVE |
                                       WindowPos::SWP_SHOWWINDOW);
}

void DesktopWindows::Form2_TopMost_Set()
{
    SetTopMost(form2(), clockState().TopMost != 0 ? 1 : 0);
}

void DesktopWindows::Form3_TopMost_Set()
{
    SetTopMost(form3(), clockState().TopMost != 0 ? 1 : 0);
}

void DesktopWindows::ApplyTopMost()
{
    if (clockState().DisplayMode == ModeCompact)
        Form2_TopMost_Set();
    else
        Form3_TopMost_Set();
}

// --- the menu commands ---

void DesktopWindows::modeCompactClick()
{
    checkedBeforeClick(form1()->modeCompact);
    if (clockState().DisplayMode == ModeCharacter)
        ShowCompact();
}

void DesktopWindows::modeMipochanClick()
{
    checkedBeforeClick(form1()->modeMipochan);
    if (clockState().DisplayMode == ModeCompact)
        ShowCharacter();
}

void DesktopWindows::mnuFileTopMostClick()
{
    QAction *item = form1()->mnuFileTopMost;
    if (checkedBeforeClick(item)) {
        item->setChecked(false);
        clockState().TopMost = 0;
    } else {
        item->setChecked(true);
        clockState().TopMost = 1;
    }
    ApplyTopMost();
}

void DesktopWindows::mnuFileVersionClick()
{
    ClockState &s = clockState();
    const int16_t topMost = s.TopMost;
    s.TopMost = 0;
    ApplyTopMost();
    {
        FrmAbout dialog;
        dialog.exec();
    }
    s.TopMost = topMost;
    ApplyTopMost();
}

void DesktopWindows::mnuFileAlarmSetClick()
{
    ClockState &s = clockState();
    const int16_t topMost = s.TopMost;
    s.TopMost = 0;
    ApplyTopMost();
    const int16_t alarmState = s.AlarmState;
    s.AlarmState = AlarmSuspended;
    {
        Form4 dialog(m_app ? &m_app->voice() : nullptr);
        dialog.exec();
    }
    s.AlarmState = alarmState;
    s.TopMost = topMost;
    ApplyTopMost();
}

void DesktopWindows::mnuFileExitClick()
{
    if (m_app)
        m_app->EndClock();
    else
        endProcess();
}

// --- Activate refreshes and the end of a drag ---

void DesktopWindows::form2Activated()
{
    const uint32_t colour = clockState().AlarmEnabled != 0 ? Colours::Cyan : Colours::Green;
    Form2 *form = form2();
    WindowMetrics::setBackColor(form, colour);
    WindowMetrics::setBackColor(form->Label1, colour);
    setModeChecks(true);
    Form2_TopMost_Set();
}

void DesktopWindows::form3Activated()
{
    const ClockState &s = clockState();
    Form3 *form = form3();
    if (s.AlarmEnabled == 0) {
        form->Picture2[0]->setVisible(true);
        form->Picture2[1]->setVisible(false);
        form->SetDateTimeBackColor(Colours::Green);
    } else {
        form->Picture2[0]->setVisible(false);
        form->Picture2[1]->setVisible(true);
        form->SetDateTimeBackColor(Colours::Cyan);
    }
    form->Picture2[2]->setVisible(s.ChimeEnabled != 0);
    form->nameIndicators(s.AlarmEnabled != 0, s.ChimeEnabled != 0);
    setModeChecks(false);
    if (m_app)
        form->setLabelText(2, m_app->texts().FormatAlarmTimeText());
    Form3_TopMost_Set();
}

void DesktopWindows::form2DragEnded()
{
    ClockState &s = clockState();
    s.WinTop = Twips::toStoredPosition(form2()->Top());
    s.WinLeft = Twips::toStoredPosition(form2()->Left());
}

// --- ClockWindows ---

void DesktopWindows::setTopMostChecked(bool checked)
{
    form1()->mnuFileTopMost->setChecked(checked);
}

void DesktopWindows::setModeChecks(bool compact)
{
    form1()->modeCompact->setChecked(compact);
    form1()->modeMipochan->setChecked(!compact);
}

void DesktopWindows::loadCompactWindow()
{
    form2();
}

void DesktopWindows::placeWindow(int16_t mode, double top, double left)
{
    if (mode == ModeCompact) {
        form2()->setTop(top);
        form2()->setLeft(left);
    } else {
        form3()->setTop(top);
        form3()->setLeft(left);
    }
}

void DesktopWindows::showWindow(int16_t mode)
{
    QWidget *window = mode == ModeCompact ? static_cast<QWidget *>(form2()) : form3();
    window->show();
    window->activateWindow();
}

void DesktopWindows::setCompactText(const QString &text)
{
    QLabel *label = form2()->Label1;
    if (label->text() == text)
        return;
    label->setText(text);
    label->adjustSize();
}

void DesktopWindows::setCharacterText(int index, const QString &text)
{
    form3()->setLabelText(index, text);
}

QPointF DesktopWindows::windowPosition(int16_t mode) const
{
    // A window not yet loaded would place itself at the kept position when it loads.
    if (mode == ModeCompact && m_form2)
        return {m_form2->Left(), m_form2->Top()};
    if (mode != ModeCompact && m_form3)
        return {m_form3->Left(), m_form3->Top()};
    const ClockState &s = clockState();
    return {double(s.WinLeft), double(s.WinTop)};
}

QSizeF DesktopWindows::screenSizeTwips() const
{
    return WindowMetrics::screenSizeTwips();
}

ScreenLayout DesktopWindows::screenLayoutTwips() const
{
    ScreenLayout layout;
    layout.screens = WindowMetrics::screensTwips();
    // The windows' sizes as Form2 and Form3 fix them. The character window's frame adds a
    // title bar and borders of the window manager's, not known before it frames the window;
    // the place that fits the client fits most of that too.
    layout.windowSizes[ModeCompact] = QSizeF(2415, 255);
    layout.windowSizes[ModeCharacter] = QSizeF(4815, 1830);
    return layout;
}

void DesktopWindows::setDateTimeBackColor(uint32_t bgr)
{
    form3()->SetDateTimeBackColor(bgr);
}

void DesktopWindows::showStopButton()
{
    form3()->ShowStopButton();
}

void DesktopWindows::showCharacter()
{
    ShowCharacter();
}

void DesktopWindows::focusStopButton()
{
    form3()->FocusStopButton();
}

bool DesktopWindows::modalDialogOpen() const
{
    return QApplication::activeModalWidget() != nullptr;
}

void DesktopWindows::processEvents()
{
    QCoreApplication::processEvents();
}

void DesktopWindows::showWriteError()
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("ミポちゃんクロック"),
                    QStringLiteral("書き込みエラーです。"), QMessageBox::Ok);
    box.exec();
}

void DesktopWindows::endProcess()
{
    // The program's own streams only: fflush(nullptr) would also wait for the lock of every
    // other open stream, such as the file of a sound output whose writer hangs in a write that
    // does not return. _exit then ends every thread, however stuck, without running any
    // library's teardown.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(0);
}

// --- VoiceHost ---

int32_t DesktopWindows::soundWindowHandle()
{
    return static_cast<int32_t>(form2()->winId());
}

void DesktopWindows::beep()
{
    QApplication::beep();
}

void DesktopWindows::waitForEnd(int firstCheckMs, int pollMs, const std::function<bool()> &ended)
{
    // One loop and one timer for the whole wait: the loop sleeps until an event or the timer
    // comes, and the timer asks again only once the end is due.
    QEventLoop loop;
    QTimer check;
    check.setSingleShot(true);
    check.setTimerType(Qt::PreciseTimer);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (ended())
            loop.quit();
        else
            check.start(pollMs);
    });
    check.start(std::max(0, firstCheckMs));
    loop.exec();
}
