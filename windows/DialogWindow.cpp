// SPDX-License-Identifier: MIT
// The dialogs' colour and centring.
#include "DialogWindow.h"

#include "WindowMetrics.h"
#include "platform/x11/X11Window.h"

#include <QApplication>
#include <QEvent>
#include <QMargins>
#include <QPalette>
#include <QPoint>
#include <QWidget>
#include <QWindow>

namespace DialogWindow {

namespace {

// The frame that the window manager gives the program's other framed windows; dialogs get the
// same title bar and border under every window manager the clock has met.
QMargins frameOfAnotherWindow(const QWidget *except)
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows) {
        if (window == except || !window->windowHandle() ||
            window->windowFlags().testFlag(Qt::FramelessWindowHint))
            continue;
        const QMargins margins = window->windowHandle()->frameMargins();
        if (!margins.isNull())
            return margins;
    }
    return {};
}

} // namespace

void setBackColor(QWidget *widget, uint32_t bgr)
{
    widget->setAutoFillBackground(true);
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, WindowMetrics::fromBgr(bgr));
    p.setColor(widget->backgroundRole(), WindowMetrics::fromBgr(bgr));
    widget->setPalette(p);
}

QFont defaultFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                      QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP")});
    font.setPointSizeF(9);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QPointF centredPosition(const QSizeF &screenTwips, const QSizeF &outerTwips)
{
    const double left = (screenTwips.width() - outerTwips.width()) / 2.0;
    const double top = (screenTwips.height() - outerTwips.height()) / 2.0;
    return {left, top};
}

QSize expectedOuterSize(const QWidget *window)
{
    const QWindow *own = window->windowHandle();
    if (own && own->isVisible()) {
        const QMargins margins = own->frameMargins();
        if (!margins.isNull())
            return window->size().grownBy(margins);
    }
    return window->size().grownBy(frameOfAnotherWindow(window));
}

ScreenCentring::ScreenCentring(QWidget *dialog) : QObject(dialog), m_dialog(dialog)
{
    centre(expectedOuterSize(dialog));
    dialog->installEventFilter(this);
}

void ScreenCentring::centre(const QSize &outer)
{
    m_assumed = outer;
    const double perPixel = WindowMetrics::twipsPerPixel();
    const QSizeF outerTwips(outer.width() * perPixel, outer.height() * perPixel);
    const QPointF place = centredPosition(WindowMetrics::screenSizeTwips(), outerTwips);
    const QPoint corner(WindowMetrics::toPixels(place.x()), WindowMetrics::toPixels(place.y()));
    if (!m_places.contains(corner))
        m_places.append(corner);
    // On a shown dialog QWidget::move turns the frame's corner into the client's by the frame
    // Qt's widget last heard of in a move event, while Qt's native window takes off the frame it
    // has read since: just after the window manager has framed the dialog the first can still be
    // none, and the dialog then lands a frame's width off its place. The native window given the
    // frame's corner itself hands it on as it is, for the window manager to put the frame there.
    // Before the show nothing frames the dialog and both agree.
    if (QWindow *window = m_dialog->windowHandle(); window && m_dialog->isVisible())
        window->setFramePosition(corner);
    else
        m_dialog->move(corner);
}

QPoint ScreenCentring::outerPosition() const
{
    // Qt's idea of the frame's corner lags behind the window manager's news of the frame.
    if (m_dialog->testAttribute(Qt::WA_WState_Created)) {
        if (const auto onScreen = X11Window::frameRootPosition(m_dialog->windowHandle()))
            return *onScreen;
    }
    return m_dialog->pos();
}

void ScreenCentring::frameAnnounced(const QMargins &extents)
{
    const QSize outer = m_dialog->size().grownBy(extents);
    if (outer == m_assumed || !m_places.contains(outerPosition()))
        return;
    centre(outer);
}

void ScreenCentring::watchFrame()
{
    QWindow *window = m_dialog->windowHandle();
    if (m_watching || !window || !X11Window::available())
        return;
    m_watching = true;
    auto *watch = new X11Window::FrameExtentsWatch(window, this);
    connect(watch, &X11Window::FrameExtentsWatch::announced, this, [this](const QMargins &extents) {
        // The server counts in its own pixels, the dialog in the program's.
        const qreal ratio = m_dialog->devicePixelRatio();
        frameAnnounced(QMargins(qRound(extents.left() / ratio), qRound(extents.top() / ratio),
                                qRound(extents.right() / ratio), qRound(extents.bottom() / ratio)));
    });
    // Asked before the map, the window manager can tell the frame before it draws it: the
    // dialog then comes up in its place.
    X11Window::askForFrameExtents(window);
}

bool ScreenCentring::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_dialog)
        return QObject::eventFilter(watched, event);
    // The Show comes when the native window exists and before it is mapped.
    if (event->type() == QEvent::Show && !event->spontaneous())
        watchFrame();
    // Where the window manager's news cannot be heard, the frame Qt knows at the activation is
    // taken, once.
    if (event->type() == QEvent::WindowActivate && !m_watching && !m_settled) {
        m_settled = true;
        const QSize outer = expectedOuterSize(m_dialog);
        if (outer != m_assumed && m_places.contains(outerPosition()))
            centre(outer);
    }
    return QObject::eventFilter(watched, event);
}

ReturnActivation::ReturnActivation(QWidget *dialog)
    : QObject(dialog), m_dialog(dialog), m_owner(QApplication::activeWindow())
{
    if (m_owner == dialog)
        m_owner = nullptr;
    dialog->installEventFilter(this);
}

bool ReturnActivation::eventFilter(QObject *watched, QEvent *event)
{
    // A window that was hidden meanwhile (the alarm switched the display window) stays hidden.
    if (watched == m_dialog && event->type() == QEvent::Hide && !event->spontaneous() && m_owner &&
        m_owner->isVisible())
        m_owner->activateWindow();
    return QObject::eventFilter(watched, event);
}

} // namespace DialogWindow
