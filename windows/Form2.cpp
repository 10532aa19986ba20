// SPDX-License-Identifier: MIT
// The compact bar: one label with the date and time inside a one-pixel frame.
#include "Form2.h"

#include "AccessibleNames.h"
#include "KeyboardMenu.h"
#include "WindowMetrics.h"
#include "core/Colours.h"
#include "platform/x11/X11Window.h"

#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTransform>

namespace {

// The longest a move may take the window manager before the bar reads its place again.
constexpr int MoveTimeoutMs = 200;

// Shape1: the one-pixel outline round the whole bar, drawn above the label and transparent
// to the mouse, as a shape is.
class FrameShape : public QWidget
{
public:
    explicit FrameShape(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // One device pixel on each edge of the window as the screen has it. At a scale that is
        // not whole a pixel of ours covers a pixel and a fraction of the screen's, and the
        // platform rounds the window's size: the outline is drawn in the screen's own pixels,
        // on the window's last row and column.
        QPainter painter(this);
        const qreal ratio = devicePixelRatioF();
        const int width = qRound(this->width() * ratio);
        const int height = qRound(this->height() * ratio);
        painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
        const QColor colour = palette().color(QPalette::WindowText);
        painter.fillRect(0, 0, width, 1, colour);
        painter.fillRect(0, height - 1, width, 1, colour);
        painter.fillRect(0, 0, 1, height, colour);
        painter.fillRect(width - 1, 0, 1, height, colour);
    }
};

} // namespace

Form2::Form2(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Form2"));
    setWindowIcon(WindowMetrics::iconFromPictures({QStringLiteral(":/images/icon_compact.png")}));
    setFixedSize(WindowMetrics::sizeFromTwips(2415, 255));
    setAutoFillBackground(true);
    WindowMetrics::setBackColor(this, Colours::Green);

    Label1 = new WindowMetrics::TextLabel(QStringLiteral("12/31(水) 00:00:00"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(WindowMetrics::gothicFont(11.25));
    WindowMetrics::useButtonTextColour(Label1);
    Label1->setAutoFillBackground(true);
    WindowMetrics::setBackColor(Label1, Colours::Cyan);
    Label1->move(WindowMetrics::pointFromTwips(120, 0));
    Label1->adjustSize();
    Label1->installEventFilter(this);

    Shape1 = new FrameShape(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setAccessibleName(AccessibleNames::frame());
    Shape1->setGeometry(
        QRect(WindowMetrics::pointFromTwips(0, 0), WindowMetrics::sizeFromTwips(2415, 255)));
    Shape1->raise();
}

QPoint Form2::outerPosition() const
{
    // The bar has no frame, so its outer corner is its client corner, which the server knows
    // for certain while the bar is on the screen.
    if (isVisible() && testAttribute(Qt::WA_WState_Created)) {
        if (const auto onScreen = X11Window::clientRootPosition(windowHandle())) {
            // While a move is still to be carried out, the server shows the place before it:
            // read from there, a move of Top just after one of Left would take Left back.
            if (m_pendingPlace && *onScreen != *m_pendingPlace)
                return *m_pendingPlace;
            m_pendingPlace.reset();
            return *onScreen;
        }
    }
    return pos();
}

void Form2::moveOuterTo(const QPoint &position)
{
    move(position);
    // A move of a window on the screen goes through the window manager, which carries it out
    // a moment later. Waiting for it makes each step of a drag start from where the last one
    // ended, and lets the place be read back at once, as after a move on Windows.
    m_pendingPlace.reset();
    if (isVisible() && testAttribute(Qt::WA_WState_Created) && X11Window::available() &&
        !X11Window::waitForClientPosition(windowHandle(), position, MoveTimeoutMs))
        m_pendingPlace = position;
}

QPoint Form2::clientCorner() const
{
    return outerPosition();
}

double Form2::Top() const
{
    return WindowMetrics::toTwips(outerPosition().y());
}

double Form2::Left() const
{
    return WindowMetrics::toTwips(outerPosition().x());
}

void Form2::setTop(double twips)
{
    moveOuterTo(QPoint(outerPosition().x(), WindowMetrics::toPixels(twips)));
}

void Form2::setLeft(double twips)
{
    moveOuterTo(QPoint(WindowMetrics::toPixels(twips), outerPosition().y()));
}

bool Form2::event(QEvent *event)
{
    // Qt can hand a window the activation it had before a popup menu closed, after a mode
    // switch has hidden it; a hidden window never becomes the active one.
    if (event->type() == QEvent::WindowActivate && isVisible())
        emit activated();
    if (mouseEvent(this, event))
        return true;
    if (KeyboardMenu::isKeyboardContextMenu(event)) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void Form2::keyPressEvent(QKeyEvent *event)
{
    if (KeyboardMenu::opensMenu(event)) {
        event->accept();
        emit keyboardMenuRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool Form2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label1 && mouseEvent(Label1, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool Form2::mouseEvent(QWidget *control, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        mouseDown(control, static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseMove:
        mouseMove(control, static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseButtonRelease:
        mouseUp(control, static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseButtonDblClick:
        // The second press of a double-click comes as the double-click; for any button but
        // the left one it is a press like the first.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            emit doubleClicked();
        else
            mouseDown(control, static_cast<QMouseEvent *>(event));
        return true;
    default:
        return false;
    }
}

void Form2::showEvent(QShowEvent *event)
{
    // The window manager forgets the hint whenever the bar is hidden, so it is given again
    // before each show.
    X11Window::skipTaskbar(windowHandle());
    QWidget::showEvent(event);
}

void Form2::closeEvent(QCloseEvent *event)
{
    // The bar has no close box; a close request from the system (a window manager's close
    // key) ends the program as the character window's close box does, so the clock never
    // keeps running without a visible window.
    event->ignore();
    emit closeRequested();
}

void Form2::mouseDown(QWidget *control, QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        emit popupRequested();
    } else if (event->button() == Qt::LeftButton) {
        const QPointF start = pointerInControl(control, event);
        Dragging = 1;
        DragStartX = float(start.x());
        DragStartY = float(start.y());
    }
}

void Form2::mouseMove(QWidget *control, QMouseEvent *event)
{
    if (Dragging != 1)
        return;
    moveWithPointer(control, event);
}

void Form2::mouseUp(QWidget *control, QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    moveWithPointer(control, event);
    emit dragEnded();
    Dragging = 0;
}

void Form2::moveWithPointer(QWidget *control, QMouseEvent *event)
{
    // X and Y are relative to the pressed control, which moves with the window, so the point
    // that was grabbed stays under the pointer.
    const QPointF pointer = pointerInControl(control, event);
    setLeft(Left() - DragStartX + pointer.x());
    setTop(Top() - DragStartY + pointer.y());
}

QPointF Form2::pointerInControl(const QWidget *control, const QMouseEvent *event) const
{
    // Taken from the pointer's place on the screen and the control's place now. The event's
    // own local position is relative to where the window stood when the server made the
    // event, which during a quick drag can be before the last move was carried out.
    const QPoint controlOffset = control == this ? QPoint() : control->mapTo(this, QPoint());
    const QPointF local = event->globalPosition() - QPointF(outerPosition() + controlOffset);
    return local * WindowMetrics::twipsPerPixel();
}
