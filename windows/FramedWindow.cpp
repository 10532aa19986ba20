// SPDX-License-Identifier: MIT
// The framed windows' request for a title bar with the close box alone.
#include "FramedWindow.h"

#include "platform/x11/X11Window.h"

#include <QEvent>
#include <QWidget>

CloseBoxOnly::CloseBoxOnly(QWidget *window, TaskBar taskBar)
    : QObject(window), m_window(window), m_taskBar(taskBar)
{
    window->installEventFilter(this);
}

bool CloseBoxOnly::eventFilter(QObject *watched, QEvent *event)
{
    // The Show comes when the native window exists and before it is mapped, so the window
    // manager finds the request as it takes the window on.
    if (watched == m_window && event->type() == QEvent::Show && !event->spontaneous())
        X11Window::askForCloseBoxOnly(m_window->windowHandle(), m_taskBar == TaskBar::None);
    return QObject::eventFilter(watched, event);
}
