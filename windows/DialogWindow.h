// SPDX-License-Identifier: MIT
// What the two dialogs share: their background colour and their place in the middle of the
// screen.
#pragma once

#include <QFont>
#include <QList>
#include <QMargins>
#include <QObject>
#include <QPoint>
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

// Centres a dialog at once by the frame it expects, and again whenever the window manager
// announces the frame it gives the dialog, until the user moves the dialog: from then on it
// stays where the user puts it. A window manager may announce the frame only after the dialog
// has been shown and activated, when it is busy, so no moment is taken as the last word on it.
class ScreenCentring : public QObject
{
    Q_OBJECT
public:
    explicit ScreenCentring(QWidget *dialog);

    // The outer size, in pixels, that the last centring assumed.
    QSize assumedOuterSize() const { return m_assumed; }

    // The window manager frames the dialog with these extents, in the program's pixels: the
    // dialog is centred by them, if it is not there already and still stands where it was put.
    void frameAnnounced(const QMargins &extents);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void centre(const QSize &outer);
    void watchFrame();
    QPoint outerPosition() const;

    QWidget *m_dialog;
    QSize m_assumed;
    // The outer corners the dialog was put at: found elsewhere, it was moved by the user.
    QList<QPoint> m_places;
    bool m_watching = false;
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
