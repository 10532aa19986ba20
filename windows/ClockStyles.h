// SPDX-License-Identifier: MIT
// Two changes to the style's drawing that the clock's controls need: menu items that show a
// check mark only when checked, and a check box indicator that fits a low check box.
#pragma once

#include <QProxyStyle>

// For the popup menu: a checkable item shows a check mark beside its caption while it is
// checked and nothing while it is not; the style's own box, empty or ticked, is not drawn.
class MenuCheckStyle : public QProxyStyle
{
public:
    MenuCheckStyle();
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;
};

// For a check box lower than the style's indicator: the indicator is made as small as the box
// is high, so that it is drawn whole, border included, and the box keeps its size.
class FittedIndicatorStyle : public QProxyStyle
{
public:
    FittedIndicatorStyle();
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override;
};
