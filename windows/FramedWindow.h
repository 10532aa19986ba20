// SPDX-License-Identifier: MIT
// The title bar that the framed windows (the character window and the two dialogs) ask for.
#pragma once

#include <QObject>

class QWidget;

// Before each show of the window it watches, asks the window manager for the title bar with the
// close box alone, the window menu kept: no minimise and no maximise box. Qt's window hints say
// the same, but Qt always allows resizing in what it tells the window manager, and openbox goes
// by the window's type rather than its hints. A window with a task bar entry keeps its type,
// and with it the entry, under every window manager.
class CloseBoxOnly : public QObject
{
    Q_OBJECT
public:
    enum class TaskBar
    {
        Entry,
        None
    };
    CloseBoxOnly(QWidget *window, TaskBar taskBar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    TaskBar m_taskBar;
};
