// SPDX-License-Identifier: MIT
// The compact window: a borderless date-and-time bar that the user drags with the left button.
#pragma once

#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <optional>

class QLabel;
class QKeyEvent;
class QMouseEvent;

class Form2 : public QWidget
{
    Q_OBJECT
public:
    explicit Form2(QWidget *parent = nullptr);

    QWidget *Shape1;
    QLabel *Label1;

    // The client area's top-left corner on the screen, in pixels.
    QPoint clientCorner() const;

    // Top and Left of the outer corner in twips, and setting them.
    double Top() const;
    double Left() const;
    void setTop(double twips);
    void setLeft(double twips);

    // Drag state: Dragging is 1 between a left press and the next left release; the start is
    // the pointer in twips relative to the pressed control.
    int16_t Dragging = 0;
    float DragStartX = 0;
    float DragStartY = 0;

signals:
    void activated();
    void popupRequested();
    // The Menu key or Shift+F10: the popup menu at the window's top-left client corner.
    void keyboardMenuRequested();
    void doubleClicked();
    void dragEnded();
    void closeRequested();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The form and its label answer the mouse alike, each in its own coordinates.
    bool mouseEvent(QWidget *control, QEvent *event);
    void mouseDown(QWidget *control, QMouseEvent *event);
    void mouseMove(QWidget *control, QMouseEvent *event);
    void mouseUp(QWidget *control, QMouseEvent *event);
    void moveWithPointer(QWidget *control, QMouseEvent *event);
    QPointF pointerInControl(const QWidget *control, const QMouseEvent *event) const;

    QPoint outerPosition() const;
    void moveOuterTo(const QPoint &position);

    // A place asked of the window manager that it had not yet given the bar when the wait for
    // it ended; until the server shows it, the bar's place is taken to be this one.
    mutable std::optional<QPoint> m_pendingPlace;
};
