// The compact window: a borderless date-and-time bar that the user drags with the left button.
#pragma once

#include <QWidget>

class QLabel;
class QMouseEvent;

class Form2 : public QWidget
{
    Q_OBJECT
public:
    explicit Form2(QWidget *parent = nullptr);

    QLabel *Label1;

    // Top and Left of the outer corner in twips, and setting them.
    double Top() const;
    double Left() const;
    void setTop(double twips);
    void setLeft(double twips);

    void setBackColor(uint32_t bgr);

    // Drag state, in twips relative to the pressed control.
    int16_t Dragging = 0;
    float DragStartX = 0;
    float DragStartY = 0;

signals:
    void activated();
    void popupRequested();
    void doubleClicked();
    void dragEnded();
    void closeRequested();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The form and its label answer the mouse alike, each in its own coordinates.
    void mouseDown(QMouseEvent *event);
    void mouseMove(QMouseEvent *event);
    void mouseUp(QMouseEvent *event);
    void moveBy(QMouseEvent *event);
    QPoint outerPosition() const;

    QWidget *m_frame;
};
