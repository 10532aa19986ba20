// SPDX-License-Identifier: MIT
// Proxies over the application's style, each for one kind of control.
#include "ClockStyles.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QWidget>
#include <algorithm>

namespace {

// A style of the same kind as the application's, for the proxy to own.
QStyle *applicationStyleCopy()
{
    return QStyleFactory::create(QApplication::style()->name());
}

} // namespace

MenuCheckStyle::MenuCheckStyle() : QProxyStyle(applicationStyleCopy()) {}

void MenuCheckStyle::drawControl(ControlElement element, const QStyleOption *option,
                                 QPainter *painter, const QWidget *widget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (element != CE_MenuItem || !item || item->checkType != QStyleOptionMenuItem::NonExclusive) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The item as one without a check: caption, column and highlight as before.
    QStyleOptionMenuItem plain(*item);
    plain.checkType = QStyleOptionMenuItem::NotCheckable;
    plain.checked = false;
    QProxyStyle::drawControl(element, &plain, painter, widget);
    if (!item->checked)
        return;

    // The mark in a square at the left of the item, as high as the item's text.
    const QRect row = item->rect;
    const int side = std::max(8, std::min(row.height(), item->fontMetrics.height()));
    const QRect box(row.left() + std::max(2, (row.height() - side) / 2 + 2),
                    row.top() + (row.height() - side) / 2, side, side);
    const bool selected = item->state & State_Selected;
    const bool enabled = item->state & State_Enabled;
    QColor colour = item->palette.color(enabled ? QPalette::Active : QPalette::Disabled,
                                        selected ? QPalette::HighlightedText : QPalette::Text);
    QPainterPath mark;
    mark.moveTo(box.left() + side * 0.18, box.top() + side * 0.52);
    mark.lineTo(box.left() + side * 0.42, box.top() + side * 0.76);
    mark.lineTo(box.left() + side * 0.84, box.top() + side * 0.24);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(
        QPen(colour, std::max(1.5, side / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(mark);
    painter->restore();
}

FittedIndicatorStyle::FittedIndicatorStyle() : QProxyStyle(applicationStyleCopy()) {}

int FittedIndicatorStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                                      const QWidget *widget) const
{
    const int size = QProxyStyle::pixelMetric(metric, option, widget);
    if ((metric == PM_IndicatorWidth || metric == PM_IndicatorHeight) && widget &&
        widget->height() > 0)
        return std::min(size, widget->height());
    return size;
}
