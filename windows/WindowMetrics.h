// SPDX-License-Identifier: MIT
// Twips, colours, fonts and pictures as the clock's windows use them on this screen.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QStringList>
#include <cstdint>

class QIcon;
class QPixmap;
class QString;
class QWidget;

namespace WindowMetrics {

// Twips per pixel of the primary screen (15 at 96 logical DPI).
double twipsPerPixel();
int toPixels(double twips);
double toTwips(int pixels);
QPoint pointFromTwips(double left, double top);
QSize sizeFromTwips(double width, double height);

// The primary screen's size in twips.
QSizeF screenSizeTwips();
// Every screen's geometry on the desktop in twips, the primary first.
QList<QRectF> screensTwips();

// A 0x00BBGGRR colour.
QColor fromBgr(uint32_t bgr);
// The widget's background, a 0x00BBGGRR colour.
void setBackColor(QWidget *widget, uint32_t bgr);
uint32_t backColor(const QWidget *widget);
// Label text in the system's button-text colour, as the clock's labels have it.
void useButtonTextColour(QWidget *label);

// The families asked for, in order: "ＭＳ ゴシック" where it exists, else a Japanese gothic
// that the set-up installs, so that no text ever falls back to a Latin font.
QStringList gothicFamilies();
// Those of them that are installed, in the same order; all of them when none is.
QStringList installedGothicFamilies();
QFont gothicFont(double pointSize);

// A picture drawn for 96 DPI (15 twips per pixel), at the size its pixels have in twips on
// this screen, in the screen's device pixels (its device pixel ratio set): where that takes
// more pixels than the drawing has, from the drawing at twice the size (NAME@2x.png beside
// NAME.png). Its deviceIndependentSize() is its size in the window.
QPixmap picture(const QString &resource);

// A window's icon from its pictures, each a PNG in the resources, one per size.
QIcon iconFromPictures(const QStringList &resources);

// A label whose size follows its text as the clock's labels do: as wide as the text and as tall
// as the font's em, the height the layout was made for. A Japanese gothic's line is a little
// taller than its em, and the extra would reach over the control below the label.
class TextLabel : public QLabel
{
public:
    using QLabel::QLabel;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // A background of the label's own, painted under the text in place of the palette's.
    // Setting it repaints nothing: a palette change marks the whole label for repainting, and
    // with it every control that lies over the label, where the caller can repaint just the
    // part of the label that shows. setBackColor() and backColor() go by it once it is set.
    void setFill(const QColor &colour);
    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
};

} // namespace WindowMetrics
