// SPDX-License-Identifier: MIT
// Always-on-top as the window manager's _NET_WM_STATE_ABOVE, asked for on the window's one
// native window. Qt's stays-on-top flag is never touched: changing it makes the X11 platform
// destroy the native window and create another at the next show, which loses the window
// manager's hints and the frame's place and leaves every kept id pointing at nothing.
#include "SetWindowPos.h"

#include "platform/x11/X11Window.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace WindowPos {

namespace {

// The topmost state of one window, kept for its whole life as Windows keeps it. The window
// manager forgets the state whenever the window is hidden, so it is written again just before
// each show, when the window is not yet mapped.
class TopMostState : public QObject
{
public:
    explicit TopMostState(QWidget *window) : QObject(window), m_window(window)
    {
        setObjectName(QStringLiteral("WindowPos::TopMostState"));
        window->installEventFilter(this);
    }

    static TopMostState *of(QWidget *window)
    {
        return window->findChild<TopMostState *>(QStringLiteral("WindowPos::TopMostState"),
                                                 Qt::FindDirectChildrenOnly);
    }

    bool on() const { return m_on; }

    void set(bool on)
    {
        m_on = on;
        X11Window::setAbove(m_window->windowHandle(), on);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The widget's show event comes before Qt maps its window.
        if (watched == m_window && event->type() == QEvent::Show)
            X11Window::setAbove(m_window->windowHandle(), m_on);
        return false;
    }

private:
    QWidget *m_window;
    bool m_on = false;
};

QWidget *topLevel(HWND window)
{
    QWidget *widget = QWidget::find(static_cast<WId>(window));
    return widget && widget->isWindow() && widget->windowHandle() ? widget : nullptr;
}

} // namespace

int32_t SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, uint32_t flags)
{
    QWidget *widget = topLevel(window);
    if (!widget)
        return 0;
    if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        TopMostState *state = TopMostState::of(widget);
        if (!state)
            state = new TopMostState(widget);
        state->set(insertAfter == HWND_TOPMOST);
    }
    if (!(flags & SWP_NOMOVE))
        widget->move(x, y);
    if (!(flags & SWP_NOSIZE))
        widget->resize(cx, cy);
    if (flags & SWP_SHOWWINDOW)
        widget->show();
    return 1;
}

bool IsTopMost(HWND window)
{
    QWidget *widget = topLevel(window);
    const TopMostState *state = widget ? TopMostState::of(widget) : nullptr;
    return state && state->on();
}

} // namespace WindowPos
