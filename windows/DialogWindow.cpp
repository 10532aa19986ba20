// SPDX-License-Identifier: MIT
// The dialogs' colour and centring.
#include "DialogWindow.h"

#include "WindowMetrics.h"

#include <QApplication>
#include <QEvent>
#include <QMargins>
#include <QPalette>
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
    centre();
    dialog->installEventFilter(this);
}

void ScreenCentring::centre()
{
    m_assumed = expectedOuterSize(m_dialog);
    const double perPixel = WindowMetrics::twipsPerPixel();
    const QSizeF outer(m_assumed.width() * perPixel, m_assumed.height() * perPixel);
    const QPointF place = centredPosition(WindowMetrics::screenSizeTwips(), outer);
    m_dialog->move(WindowMetrics::toPixels(place.x()), WindowMetrics::toPixels(place.y()));
}

bool ScreenCentring::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dialog && event->type() == QEvent::WindowActivate && !m_settled) {
        m_settled = true;
        if (expectedOuterSize(m_dialog) != m_assumed)
            centre();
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
