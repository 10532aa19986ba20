// SPDX-License-Identifier: MIT
// What a screen reader reads for the clock's pictures and for the controls without a caption of
// their own.
#pragma once

#include <QString>
#include <array>

class QWidget;

namespace AccessibleNames {

// The mascot's photograph.
QString mascot();
// The about box's picture: the program's icon.
QString programIcon();
// The compact bar's outline.
QString frame();
// The settings dialog's three scroll bars, hour, minute and second (0 to 2).
QString alarmScrollBar(int index);
// The preview button: the caption beside it.
QString preview();

// The alarm and chime indicators say the state they show, whichever picture is visible: the
// unlit and the lit bulb (0 and 1) the alarm's, the alarm clock (2) the chime's.
QString alarm(bool on);
QString chime(bool on);
void nameIndicators(const std::array<QWidget *, 3> &pictures, bool alarmOn, bool chimeOn);

} // namespace AccessibleNames
