// SPDX-License-Identifier: MIT
// Conversions between the twips the clock keeps and the pixels of the primary screen.
#include "WindowMetrics.h"

#include "core/Twips.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPaintEvent>
#include <QPainter>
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

QList<QRectF> screensTwips()
{
    QList<QRectF> screens;
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        screens.append(primary->geometry());
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen != primary)
            screens.append(screen->geometry());
    }
    const double perPixel = twipsPerPixel();
    for (QRectF &screen : screens)
        screen = QRectF(screen.topLeft() * perPixel, screen.size() * perPixel);
    return screens;
}

QColor fromBgr(uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

void setBackColor(QWidget *widget, uint32_t bgr)
{
    if (!widget)
        return;
    if (auto *label = dynamic_cast<TextLabel *>(widget); label && label->fill().isValid()) {
        label->setFill(fromBgr(bgr));
        label->update();
        return;
    }
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, fromBgr(bgr));
    widget->setPalette(p);
}

uint32_t backColor(const QWidget *widget)
{
    if (!widget)
        return 0;
    const auto *label = dynamic_cast<const TextLabel *>(widget);
    const QColor c = label && label->fill().isValid() ? label->fill()
                                                      : widget->palette().color(QPalette::Window);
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

QStringList installedGothicFamilies()
{
    // A family that is not installed costs a search through the whole font configuration each
    // time a font asks for it, at every size; the installed ones are known from the list Qt
    // already holds.
    const QStringList installed = QFontDatabase::families();
    const auto isInstalled = [&installed](const QString &family) {
        for (const QString &name : installed) {
            // Qt names a family that two foundries make "Family [Foundry]".
            const qsizetype bracket = name.indexOf(QStringLiteral(" ["));
            if (QStringView(name)
                    .left(bracket < 0 ? name.size() : bracket)
                    .compare(family, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    const QStringList wanted = gothicFamilies();
    QStringList families;
    for (const QString &family : wanted) {
        if (isInstalled(family))
            families.append(family);
    }
    return families.isEmpty() ? wanted : families;
}

QFont gothicFont(double pointSize)
{
    QFont font;
    font.setFamilies(installedGothicFamilies());
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    // Fully hinted, for whole-pixel advances: the layout was made with the half-width letters
    // at half the em rounded up (8 pixels at 15, 15 at 29), the full-width ones at the em, and
    // a design advance of half an odd em would leave each auto-sized label short by half a pixel
    // a letter. The gothics asked for carry hints of their own, so FreeType follows them rather
    // than run the auto-hinter, whose survey of a Japanese font at the first glyph (the
    // system's default slight hinting) costs the start-up milliseconds and 1.5 MiB of font file.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QPixmap picture(const QString &resource)
{
    QPixmap drawn(resource);
    if (drawn.isNull())
        return drawn;
    // The size in our pixels follows the twips; the screen may then show each of our pixels
    // with several of its own.
    const double scale = PictureTwipsPerPixel / twipsPerPixel();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    const QSize size(int(std::lround(drawn.width() * scale)),
                     int(std::lround(drawn.height() * scale)));
    const QSize device(int(std::lround(size.width() * ratio)),
                       int(std::lround(size.height() * ratio)));

    // Beyond the 1x drawing's own pixels, the 2x drawing of the same picture, named NAME@2x.
    QPixmap source = drawn;
    if (device.width() > drawn.width() || device.height() > drawn.height()) {
        const int dot = int(resource.lastIndexOf(QLatin1Char('.')));
        const QString twice = dot < 0
                                  ? resource + QStringLiteral("@2x")
                                  : resource.left(dot) + QStringLiteral("@2x") + resource.mid(dot);
        const QPixmap larger(twice);
        if (!larger.isNull())
            source = larger;
    }
    QPixmap result = source.size() == device
                         ? source
                         : source.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    result.setDevicePixelRatio(ratio);
    return result;
}

QIcon iconFromPictures(const QStringList &resources)
{
    // An icon given file names asks every image plug-in what the files are, loading them all
    // (and their libraries) at start-up; the pictures are PNGs, which Qt reads by itself.
    QIcon icon;
    for (const QString &resource : resources)
        icon.addPixmap(QPixmap(resource, "PNG"));
    return icon;
}

QSize TextLabel::sizeHint() const
{
    return {QLabel::sizeHint().width(), QFontInfo(font()).pixelSize()};
}

void TextLabel::setFill(const QColor &colour)
{
    m_fill = colour;
    // The label paints all of itself, so nothing behind it is painted first.
    if (autoFillBackground())
        setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent, colour.alpha() == 255);
}

void TextLabel::paintEvent(QPaintEvent *event)
{
    if (m_fill.isValid()) {
        QPainter painter(this);
        painter.fillRect(event->rect(), m_fill);
    }
    QLabel::paintEvent(event);
}

} // namespace WindowMetrics
