// The compact bar: one label with the date and time inside a one-pixel frame.
#include "Form2.h"

#include "WindowMetrics.h"
#include "core/Colours.h"
#include "platform/x11/X11Window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Shape1: the one-pixel outline round the whole bar, drawn above the label and transparent
// to the mouse.
class FrameShape : public QWidget
{
public:
    explicit FrameShape(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("Shape1"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

} // namespace

Form2::Form2(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Form2"));
    setFixedSize(WindowMetrics::sizeFromTwips(2415, 255));
    setAutoFillBackground(true);

    Label1 = new QLabel(QStringLiteral("12/31(水) 00:00:00"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(WindowMetrics::gothicFont(11.25));
    Label1->setAutoFillBackground(true);
    Label1->move(WindowMetrics::pointFromTwips(120, 0));
    Label1->adjustSize();
    Label1->installEventFilter(this);

    m_frame = new FrameShape(this);
    m_frame->setGeometry(rect());
    m_frame->raise();

    setBackColor(Colours::Green);
    QPalette labelPalette = Label1->palette();
    labelPalette.setColor(QPalette::Window, WindowMetrics::fromBgr(Colours::Cyan));
    Label1->setPalette(labelPalette);
}

QPoint Form2::outerPosition() const
{
    // The bar has no frame, so its outer corner is its client corner, which the server knows
    // for certain while the bar is on the screen.
    if (isVisible() && testAttribute(Qt::WA_WState_Created)) {
        if (const auto onScreen = X11Window::clientRootPosition(winId()))
            return *onScreen;
    }
    return pos();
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
    move(outerPosition().x(), WindowMetrics::toPixels(twips));
}

void Form2::setLeft(double twips)
{
    move(WindowMetrics::toPixels(twips), outerPosition().y());
}

void Form2::setBackColor(uint32_t bgr)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, WindowMetrics::fromBgr(bgr));
    setPalette(p);
}

bool Form2::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        emit activated();
        break;
    case QEvent::MouseButtonPress:
        mouseDown(static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseMove:
        mouseMove(static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseButtonRelease:
        mouseUp(static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            emit doubleClicked();
        return true;
    default:
        break;
    }
    return QWidget::event(event);
}

bool Form2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label1) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            mouseDown(static_cast<QMouseEvent *>(event));
            return true;
        case QEvent::MouseMove:
            mouseMove(static_cast<QMouseEvent *>(event));
            return true;
        case QEvent::MouseButtonRelease:
            mouseUp(static_cast<QMouseEvent *>(event));
            return true;
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                emit doubleClicked();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form2::closeEvent(QCloseEvent *event)
{
    // The bar has no close box; a close request from the system (a window manager's close
    // key) ends the program as the character window's close box does, so the clock never
    // keeps running without a visible window.
    event->ignore();
    emit closeRequested();
}

void Form2::mouseDown(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        emit popupRequested();
    } else if (event->button() == Qt::LeftButton) {
        Dragging = 1;
        DragStartX = float(event->position().x() * WindowMetrics::twipsPerPixel());
        DragStartY = float(event->position().y() * WindowMetrics::twipsPerPixel());
    }
}

void Form2::mouseMove(QMouseEvent *event)
{
    if (Dragging != 1)
        return;
    moveBy(event);
}

void Form2::mouseUp(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    moveBy(event);
    Dragging = 0;
    emit dragEnded();
}

void Form2::moveBy(QMouseEvent *event)
{
    // X and Y are relative to the pressed control, which moves with the window, so the point
    // that was grabbed stays under the pointer.
    const double tpp = WindowMetrics::twipsPerPixel();
    const double x = event->position().x() * tpp;
    const double y = event->position().y() * tpp;
    setLeft(Left() - DragStartX + x);
    setTop(Top() - DragStartY + y);
}
