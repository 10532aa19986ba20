// Conversions between the twips the clock keeps and the pixels of the primary screen.
#include "WindowMetrics.h"

#include "core/Twips.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace WindowMetrics {

namespace {

// The pictures' own scale: they were drawn one pixel for 15 twips.
constexpr double PictureTwipsPerPixel = 15.0;

} // namespace

double twipsPerPixel()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return Twips::perPixel(dpi > 0 ? dpi : 96.0);
}

int toPixels(double twips)
{
    return static_cast<int>(std::lround(twips / twipsPerPixel()));
}

double toTwips(int pixels)
{
    return pixels * twipsPerPixel();
}

QPoint pointFromTwips(double left, double top)
{
    return {toPixels(left), toPixels(top)};
}

QSize sizeFromTwips(double width, double height)
{
    return {toPixels(width), toPixels(height)};
}

QSizeF screenSizeTwips()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QSize size = screen->geometry().size();
    return {toTwips(size.width()), toTwips(size.height())};
}

QColor fromBgr(uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

void setBackColor(QWidget *widget, uint32_t bgr)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, fromBgr(bgr));
    widget->setPalette(p);
}

uint32_t backColor(const QWidget *widget)
{
    const QColor c = widget->palette().color(QPalette::Window);
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

void useButtonTextColour(QWidget *label)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, p.color(QPalette::ButtonText));
    label->setPalette(p);
}

QStringList gothicFamilies()
{
    return {QStringLiteral("ＭＳ ゴシック"),
            QStringLiteral("MS Gothic"),
            QStringLiteral("IPAGothic"),
            QStringLiteral("IPAゴシック"),
            QStringLiteral("Noto Sans Mono CJK JP"),
            QStringLiteral("Noto Sans CJK JP")};
}

QFont gothicFont(double pointSize)
{
    QFont font;
    font.setFamilies(gothicFamilies());
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QPixmap picture(const QString &resource)
{
    const QPixmap drawn(resource);
    if (drawn.isNull())
        return drawn;
    const double scale = PictureTwipsPerPixel / twipsPerPixel();
    if (std::abs(scale - 1.0) < 1e-9)
        return drawn;
    const QSize size(int(std::lround(drawn.width() * scale)),
                     int(std::lround(drawn.height() * scale)));
    return drawn.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QSize TextLabel::sizeHint() const
{
    return {QLabel::sizeHint().width(), QFontInfo(font()).pixelSize()};
}

} // namespace WindowMetrics
