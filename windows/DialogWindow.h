// SPDX-License-Identifier: MIT
// What the two dialogs share: their background colour and their place in the middle of the
// screen.
#pragma once

#include <QFont>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QSizeF>
#include <cstdint>

class QWidget;

namespace DialogWindow {

// A 0x00BBGGRR colour as the background of the widget and of the children that inherit it.
// Buttons and check boxes fill with their own role, the button colour, which takes it too.
void setBackColor(QWidget *widget, uint32_t bgr);

// The dialogs' own font: the proportional Japanese gothic at 9 points that their layout was
// drawn for, so that every caption fits its box.
QFont defaultFont();

// Left and top, in twips, that put a window of the outer size in the middle of the screen.
QPointF centredPosition(const QSizeF &screenTwips, const QSizeF &outerTwips);

// The window's outer size in pixels as the window manager frames it. Until the window is
// framed, the frame of another window of the program stands in for its own.
QSize expectedOuterSize(const QWidget *window);

// Centres a dialog at once and, if the frame the window manager gives it turns out to differ
// from the one expected, once more when it is first activated; after that it leaves the
// dialog where the user puts it.
class ScreenCentring : public QObject
{
    Q_OBJECT
public:
    explicit ScreenCentring(QWidget *dialog);

    // The outer size, in pixels, that the last centring assumed.
    QSize assumedOuterSize() const { return m_assumed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void centre();

    QWidget *m_dialog;
    QSize m_assumed;
    bool m_settled = false;
};

// Hands the activation back, when the dialog is hidden, to the window that had it when the dialog
// was made, as a modal dialog's owner gets it back on closing. Left to itself the window manager
// picks a window of its own choice, and never the borderless bar.
class ReturnActivation : public QObject
{
    Q_OBJECT
public:
    explicit ReturnActivation(QWidget *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_dialog;
    QPointer<QWidget> m_owner;
};

} // namespace DialogWindow
