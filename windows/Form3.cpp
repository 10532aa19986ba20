// SPDX-License-Identifier: MIT
// The character window's layout, its mouse handling and its part in a ringing alarm.
#include "Form3.h"

#include "AccessibleNames.h"
#include "FramedWindow.h"
#include "KeyboardMenu.h"
#include "WindowMetrics.h"
#include "core/Colours.h"
#include "platform/x11/X11Window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegion>
#include <cmath>

namespace {

// The longest the window manager may take to tell the frame's extents or carry out a move.
constexpr int ExtentsTimeoutMs = 200;

// The Stop button, on the window's pink all over. It lies over the end of the date, which
// flashes; rounded corners that let the date through would have to be painted again at every
// flash, or keep the colour the button was shown on.
class StopButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter painter(this);
            painter.fillRect(event->rect(), WindowMetrics::fromBgr(Colours::Pink));
        }
        QPushButton::paintEvent(event);
    }
};

// The pointing hand's hot spot: the tip of the index finger.
constexpr int HandHotX = 11;
constexpr int HandHotY = 1;

QLabel *makeLabel(QWidget *parent, const QString &name, double left, double top, double points,
                  uint32_t back, const QString &text)
{
    auto *label = new WindowMetrics::TextLabel(text, parent);
    label->setObjectName(name);
    label->setFont(WindowMetrics::gothicFont(points));
    WindowMetrics::useButtonTextColour(label);
    // A background of the label's own: the date and time flash while the alarm rings, and a
    // flash is to repaint only what shows of them.
    label->setFill(WindowMetrics::fromBgr(back));
    label->move(WindowMetrics::pointFromTwips(left, top));
    label->adjustSize();
    return label;
}

QLabel *makePicture(QWidget *parent, const QString &name, double left, double top,
                    const QString &resource)
{
    auto *picture = new QLabel(parent);
    picture->setObjectName(name);
    const QPixmap pixmap = WindowMetrics::picture(resource);
    picture->setPixmap(pixmap);
    picture->move(WindowMetrics::pointFromTwips(left, top));
    picture->resize(pixmap.deviceIndependentSize().toSize());
    return picture;
}

// The pointing hand at the size of the screen's pixels. An X cursor is an image in the screen's
// own pixels, hot spot included, so the picture is handed over as such, its hot spot scaled
// with it.
QCursor handCursor()
{
    const QString resource = QStringLiteral(":/images/hand.png");
    const QPixmap drawn(resource);
    QPixmap hand = WindowMetrics::picture(resource);
    if (drawn.isNull() || hand.isNull())
        return QCursor(Qt::PointingHandCursor);
    hand.setDevicePixelRatio(1.0);
    const double factor = double(hand.width()) / drawn.width();
    return QCursor(hand, int(std::lround(HandHotX * factor)), int(std::lround(HandHotY * factor)));
}

} // namespace

Form3::Form3(QWidget *parent)
    // A fixed single border with the window menu and the close box, no minimise and no maximise
    // button; CloseBoxOnly tells the window managers that go by more than Qt's hints.
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Form3"));
    new CloseBoxOnly(this, CloseBoxOnly::TaskBar::Entry);
    setWindowTitle(QStringLiteral("ミポちゃんCLOCK"));
    setWindowIcon(
        WindowMetrics::iconFromPictures({QStringLiteral(":/images/icon_character.png"),
                                         QStringLiteral(":/images/icon_character64.png")}));
    setFixedSize(WindowMetrics::sizeFromTwips(4815, 1830));
    setAutoFillBackground(true);
    WindowMetrics::setBackColor(this, Colours::Pink);

    Picture1 = makePicture(this, QStringLiteral("Picture1"), 120, 120,
                           QStringLiteral(":/images/mascot.png"));
    Picture1->setAccessibleName(AccessibleNames::mascot());
    Label1[0] = makeLabel(this, QStringLiteral("Label1_0"), 1800, 120, 21.75, Colours::Green,
                          QStringLiteral("12/31(水)"));
    Label1[1] = makeLabel(this, QStringLiteral("Label1_1"), 1800, 600, 36, Colours::Green,
                          QStringLiteral("00:00:00"));
    Label1[2] = makeLabel(this, QStringLiteral("Label1_2"), 2160, 1440, 12, Colours::Pink,
                          QStringLiteral("00:00:00"));
    const char *icons[] = {":/images/bulb_off.png", ":/images/bulb_on.png",
                           ":/images/alarmclock.png"};
    const double iconLeft[] = {3240, 3240, 3960};
    for (int i = 0; i < 3; ++i) {
        Picture2[i] = makePicture(this, QStringLiteral("Picture2_%1").arg(i), iconLeft[i], 1320,
                                  QString::fromLatin1(icons[i]));
        Picture2[i]->setAutoFillBackground(true);
        WindowMetrics::setBackColor(Picture2[i], Colours::Pink);
    }
    nameIndicators(false, false);

    Command1 = new StopButton(QStringLiteral("止める"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // It paints all of itself; nothing under it is painted for it.
    Command1->setAttribute(Qt::WA_OpaquePaintEvent);
    Command1->setGeometry(
        QRect(WindowMetrics::pointFromTwips(3960, 120), WindowMetrics::sizeFromTwips(735, 375)));
    Command1->setCursor(handCursor());
    // The button answers only its Click: no other press or double-click reaches the window.
    Command1->setAttribute(Qt::WA_NoMousePropagation);
    Command1->hide();
    connect(Command1, &QPushButton::clicked, this, &Form3::Command1_Click);

    Command1->installEventFilter(this);
    Picture1->installEventFilter(this);
    for (QLabel *label : Label1)
        label->installEventFilter(this);
    for (QLabel *picture : Picture2)
        picture->installEventFilter(this);
}

QPoint Form3::clientCorner() const
{
    return mapToGlobal(QPoint(0, 0));
}

QPoint Form3::outerPosition() const
{
    // The window manager's frame is the window's outer corner. After the window manager redoes
    // the frame (always on top switched, a show), Qt can for a moment take the client's corner
    // for it, so a window on the screen asks the server.
    if (!isVisible())
        return m_outer.value_or(pos());
    m_outer = pos();
    if (testAttribute(Qt::WA_WState_Created)) {
        if (const auto onScreen = X11Window::frameRootPosition(windowHandle())) {
            m_outer = onScreen;
            if (const auto extents = X11Window::frameExtents(windowHandle()))
                m_extents = extents;
        }
    }
    return *m_outer;
}

void Form3::moveOuterTo(const QPoint &position)
{
    // A hidden window that Qt placed by its frame's corner (before its first show), and whose
    // frame was last seen at that corner, is left alone: the window manager gives it back the
    // frame it had there. Placing it anew could move it by a pixel of the screen's on a scaled
    // screen, where the client stands on the program's pixels and the frame's extents need not
    // fill whole ones. One placed by its client's corner is placed again, since metacity and
    // mutter need the place asked for once more when they frame it again.
    if (!isVisible() && !m_placedByClient && m_outer == position)
        return;
    m_outer = position;
    // Before its first show Qt creates the window with the position as its frame's, and the
    // window manager places the frame there (north-west gravity).
    if (!testAttribute(Qt::WA_WState_Created) || !X11Window::available()) {
        move(position);
        return;
    }
    // Later, Qt's move adds the frame margins it saw last, which are none once the window
    // manager has taken the hidden window out of its frame; the client then lands at the
    // frame's corner. So the client goes to the corner plus the frame's extents: those of the
    // frame the window has, else those it had last, else those the window manager says it
    // would give.
    if (const auto extents = X11Window::frameExtents(windowHandle()))
        m_extents = extents;
    else if (!m_extents && !isVisible() && !m_extentsRequested) {
        // Asked once: a window manager that does not answer would make every switch wait.
        m_extentsRequested = true;
        m_extents = X11Window::requestFrameExtents(windowHandle(), ExtentsTimeoutMs);
    }
    if (!m_extents) {
        move(position);
        return;
    }
    const QPoint client = X11Window::clientPositionFor(windowHandle(), position, *m_extents);
    m_placedByClient = true;
    setGeometry(QRect(client, size()));
    // A window on the screen moves when the window manager has carried the request out; the
    // next reading of the corner is to find it there.
    if (isVisible())
        X11Window::waitForClientPosition(windowHandle(), client, ExtentsTimeoutMs);
}

double Form3::Top() const
{
    return WindowMetrics::toTwips(outerPosition().y());
}

double Form3::Left() const
{
    return WindowMetrics::toTwips(outerPosition().x());
}

void Form3::setTop(double twips)
{
    moveOuterTo(QPoint(outerPosition().x(), WindowMetrics::toPixels(twips)));
}

void Form3::setLeft(double twips)
{
    moveOuterTo(QPoint(WindowMetrics::toPixels(twips), outerPosition().y()));
}

void Form3::setLabelText(int index, const QString &text)
{
    QLabel *label = Label1.at(index);
    if (label->text() == text)
        return;
    label->setText(text);
    label->adjustSize();
}

void Form3::nameIndicators(bool alarmOn, bool chimeOn)
{
    AccessibleNames::nameIndicators({Picture2[0], Picture2[1], Picture2[2]}, alarmOn, chimeOn);
}

void Form3::SetDateTimeBackColor(uint32_t bgr)
{
    const QColor colour = WindowMetrics::fromBgr(bgr);
    std::array<QRegion, 2> changed;
    for (int i = 0; i < 2; ++i) {
        auto *label = static_cast<WindowMetrics::TextLabel *>(Label1[i]);
        label->setFill(colour);
        // The shown Stop button lies over the date; what it covers is not repainted, nor is
        // the button, at every flash.
        changed[i] = QRegion(label->rect());
        if (Command1->isVisible())
            changed[i] -= Command1->geometry().translated(-label->pos());
    }
    // Painted at once: at a ringing second this shows the new second's time, which the tick
    // has just written, in orange before the Stop button, the focus and the clip are dealt with.
    // A repaint paints everything the window has waiting, so the two labels go to the screen in
    // one pass.
    if (isVisible()) {
        Label1[0]->update(changed[0]);
        Label1[1]->repaint(changed[1]);
    }
}

void Form3::ShowStopButton()
{
    Command1->show();
}

void Form3::FocusStopButton()
{
    // Every ringing second asks again; the window and the button that already have the focus
    // are left as they are, without a round of requests to the window manager.
    if (Command1->hasFocus() && isActiveWindow() && !isMinimized())
        return;
    // A window the user has minimised can take no focus, and one under other windows hides the
    // button: the ringing alarm brings it back and to the front first.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    Command1->setFocus(Qt::OtherFocusReason);
}

Form3::Mouse Form3::mouseKind(QObject *control, const QEvent *event)
{
    // The second press of a double-click comes as the double-click. It is a DblClick only for
    // the left button and on the control that took the first press, as the system counts a
    // double-click; otherwise it is a press like the first (for instance when the first click
    // hid the Stop button and the second lands on the window behind it).
    if (event->type() == QEvent::MouseButtonPress) {
        m_lastPress = control;
        return Mouse::Down;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        const bool sameControl = m_lastPress == control;
        m_lastPress = control;
        return sameControl && static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton
                   ? Mouse::DblClick
                   : Mouse::Down;
    }
    return Mouse::None;
}

bool Form3::event(QEvent *event)
{
    // Qt can hand a window the activation it had before a popup menu closed, after a mode
    // switch has hidden it; a hidden window never becomes the active one.
    if (event->type() == QEvent::WindowActivate && isVisible())
        emit activated();
    switch (mouseKind(this, event)) {
    case Mouse::Down:
        Form_MouseDown(static_cast<QMouseEvent *>(event));
        return true;
    case Mouse::DblClick:
        Form_DblClick();
        return true;
    case Mouse::None:
        break;
    }
    if (KeyboardMenu::isKeyboardContextMenu(event)) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void Form3::keyPressEvent(QKeyEvent *event)
{
    // Keys the Stop button leaves alone come here as well.
    if (KeyboardMenu::opensMenu(event)) {
        event->accept();
        emit keyboardMenuRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool Form3::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Command1 && keepFocusOffStop(event))
        return true;
    const Mouse kind = mouseKind(watched, event);
    if (kind == Mouse::None || watched == Command1)
        return QWidget::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (watched == Picture1) {
        kind == Mouse::Down ? Picture1_MouseDown(mouse) : Picture1_DblClick();
        return true;
    }
    for (int i = 0; i < int(Label1.size()); ++i) {
        if (watched == Label1[i]) {
            kind == Mouse::Down ? Label1_MouseDown(i, mouse) : Label1_DblClick(i);
            return true;
        }
    }
    for (int i = 0; i < int(Picture2.size()); ++i) {
        if (watched == Picture2[i]) {
            kind == Mouse::Down ? Picture2_MouseDown(i, mouse) : Picture2_DblClick(i);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form3::closeEvent(QCloseEvent *event)
{
    // Any close request, whatever its cause, saves the settings and ends the program; it is
    // never refused, so the window is left for EndClock to end with the process.
    event->ignore();
    emit closeRequested();
}

bool Form3::keepFocusOffStop(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Hide:
    case QEvent::EnabledChange:
    case QEvent::FocusIn:
        // Qt hands the focus of a widget that hides to the next one in the Tab chain, and the
        // window has no other: the hidden button would keep it, and a popup menu's close would
        // give it back. A disabled one drops it, leaving the window without any. The window
        // itself takes it instead. (A Hide that the whole window's hiding brings leaves the
        // button shown for the window's next show.)
        if ((Command1->isHidden() || !Command1->isEnabled()) &&
            (Command1->hasFocus() || focusWidget() == Command1 ||
             (event->type() == QEvent::EnabledChange && !focusWidget())))
            setFocus(Qt::OtherFocusReason);
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // The space bar would click a hidden button again, stopping an alarm that no longer
        // rings; the key goes to the window, as it would with the focus there.
        if (Command1->isVisible() && Command1->isEnabled())
            return false;
        setFocus(Qt::OtherFocusReason);
        QCoreApplication::sendEvent(this, event);
        return true;
    default:
        return false;
    }
}

void Form3::mouseDown(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        emit popupRequested();
}

void Form3::Form_MouseDown(QMouseEvent *event)
{
    mouseDown(event);
}

void Form3::Form_DblClick()
{
    emit doubleClicked();
}

void Form3::Picture1_MouseDown(QMouseEvent *event)
{
    mouseDown(event);
}

void Form3::Picture1_DblClick()
{
    emit doubleClicked();
}

void Form3::Label1_MouseDown(int index, QMouseEvent *event)
{
    Q_UNUSED(index) // every member opens the same menu
    mouseDown(event);
}

void Form3::Label1_DblClick(int index)
{
    Q_UNUSED(index) // every member switches to the compact window
    emit doubleClicked();
}

void Form3::Picture2_MouseDown(int index, QMouseEvent *event)
{
    Q_UNUSED(index)
    mouseDown(event);
}

void Form3::Picture2_DblClick(int index)
{
    Q_UNUSED(index)
    emit doubleClicked();
}

void Form3::Command1_Click()
{
    Command1->hide();
    emit stopClicked();
}
