// SPDX-License-Identifier: MIT
// The accessible names of the clock's pictures and uncaptioned controls, in Japanese like every
// other text of the program.
#include "AccessibleNames.h"

#include <QWidget>

namespace AccessibleNames {

QString mascot()
{
    return QStringLiteral("ミポちゃん");
}

QString programIcon()
{
    return QStringLiteral("ミポちゃんCLOCKのアイコン");
}

QString frame()
{
    return QStringLiteral("枠");
}

QString alarmScrollBar(int index)
{
    switch (index) {
    case 0:
        return QStringLiteral("アラームの時");
    case 1:
        return QStringLiteral("アラームの分");
    default:
        return QStringLiteral("アラームの秒");
    }
}

QString preview()
{
    return QStringLiteral("試聴");
}

QString alarm(bool on)
{
    return on ? QStringLiteral("アラーム：オン") : QStringLiteral("アラーム：オフ");
}

QString chime(bool on)
{
    return on ? QStringLiteral("時報：オン") : QStringLiteral("時報：オフ");
}

void nameIndicators(const std::array<QWidget *, 3> &pictures, bool alarmOn, bool chimeOn)
{
    pictures[0]->setAccessibleName(alarm(alarmOn));
    pictures[1]->setAccessibleName(alarm(alarmOn));
    pictures[2]->setAccessibleName(chime(chimeOn));
}

} // namespace AccessibleNames
