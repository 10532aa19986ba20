// SPDX-License-Identifier: MIT
// The character window: the mascot's photograph, the date, a large time, the alarm time and
// the alarm and chime indicators, with the Stop button of a ringing alarm.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

class QLabel;
class QKeyEvent;
class QMouseEvent;
class QPushButton;

class Form3 : public QWidget
{
    Q_OBJECT
public:
    explicit Form3(QWidget *parent = nullptr);

    QLabel *Picture1;
    std::array<QLabel *, 3> Label1{};   // date, time, alarm time
    std::array<QLabel *, 3> Picture2{}; // unlit bulb, lit bulb, alarm clock
    QPushButton *Command1;

    // The client area's top-left corner on the screen, in pixels.
    QPoint clientCorner() const;

    // Top and Left of the outer corner (the frame's) in twips, and setting them.
    double Top() const;
    double Left() const;
    void setTop(double twips);
    void setLeft(double twips);

    // A label's text; the label's size follows it.
    void setLabelText(int index, const QString &text);

    // The indicators' accessible names for the alarm and chime states they show.
    void nameIndicators(bool alarmOn, bool chimeOn);

    // What the ringing alarm asks of the window.
    void SetDateTimeBackColor(uint32_t bgr);
    void ShowStopButton();
    void FocusStopButton();

signals:
    void activated();
    void popupRequested();
    // The Menu key or Shift+F10: the popup menu at the window's top-left client corner.
    void keyboardMenuRequested();
    void doubleClicked();
    void stopClicked();
    void closeRequested();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The outer corner on the screen, in pixels: the frame's while the window is on the screen,
    // otherwise where it was last seen or placed.
    QPoint outerPosition() const;
    // Places the window so that its frame's corner is at position, whether it is shown or
    // hidden, framed or not yet framed.
    void moveOuterTo(const QPoint &position);

    // The form, Picture1 and the two control arrays answer the mouse alike; the arrays' one
    // handler each is given the member's index.
    enum class Mouse
    {
        None,
        Down,
        DblClick
    };
    Mouse mouseKind(QObject *control, const QEvent *event);
    void Form_MouseDown(QMouseEvent *event);
    void Form_DblClick();
    void Picture1_MouseDown(QMouseEvent *event);
    void Picture1_DblClick();
    void Label1_MouseDown(int index, QMouseEvent *event);
    void Label1_DblClick(int index);
    void Picture2_MouseDown(int index, QMouseEvent *event);
    void Picture2_DblClick(int index);
    void Command1_Click();

    // The one action of every MouseDown: the right button opens the popup menu.
    void mouseDown(QMouseEvent *event);

    // What the Stop button's own events call for while it is hidden or disabled: it neither
    // keeps the focus nor takes a key. True when the event is dealt with here.
    bool keepFocusOffStop(QEvent *event);

    // The control that took the last press, the Stop button included.
    QObject *m_lastPress = nullptr;

    // The outer corner last read from the server or placed: a window manager takes a hidden
    // window out of its frame, and Qt's pos() then drops the frame.
    mutable std::optional<QPoint> m_outer;
    // The frame's extents as last announced, in the server's pixels, for placing the window
    // while it has no frame.
    mutable std::optional<QMargins> m_extents;
    bool m_extentsRequested = false;
    // Placed by its client's corner since its first show, which Qt placed by the frame's.
    bool m_placedByClient = false;
};
