// SPDX-License-Identifier: MIT
// The menu tree of the popup menu, top to bottom as the user sees it.
#include "Form1.h"

#include "ClockStyles.h"

#include <QAction>
#include <QMenu>

// Builds the popup menu once and leaves every action unconnected: DesktopWindows wires the clicks,
// sets the check marks and opens mnuFile at a point, so the form serves only as the owner of the
// menus.
Form1::Form1(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    mnuFile = new QMenu(QStringLiteral("ファイル"), this);
    mnuFile->setObjectName(QStringLiteral("mnuFile"));

    mnuFileMode = mnuFile->addMenu(QStringLiteral("モード"));
    mnuFileMode->setObjectName(QStringLiteral("mnuFileMode"));
    modeCompact = mnuFileMode->addAction(QStringLiteral("コンパクトモード"));
    modeCompact->setObjectName(QStringLiteral("modeCompact"));
    modeCompact->setCheckable(true);
    modeMipochan = mnuFileMode->addAction(QStringLiteral("ミポちゃんモード"));
    modeMipochan->setObjectName(QStringLiteral("modeMipochan"));
    // No exclusive action group joins the two modes; setModeChecks keeps one of them checked. A
    // group would also make their check type exclusive, which MenuCheckStyle passes on to the
    // style's own drawing.
    modeMipochan->setCheckable(true);

    mnuFileAlarmSet = mnuFile->addAction(QStringLiteral("アラームと時報の設定..."));
    mnuFileAlarmSet->setObjectName(QStringLiteral("mnuFileAlarmSet"));
    mnuFileTopMost = mnuFile->addAction(QStringLiteral("常に手前に表示"));
    mnuFileTopMost->setObjectName(QStringLiteral("mnuFileTopMost"));
    mnuFileTopMost->setCheckable(true);
    mnuFileVersion = mnuFile->addAction(QStringLiteral("バージョン情報..."));
    mnuFileVersion->setObjectName(QStringLiteral("mnuFileVersion"));
    mnuSkip = mnuFile->addSeparator();
    mnuSkip->setObjectName(QStringLiteral("mnuSkip"));
    mnuFileExit = mnuFile->addAction(QStringLiteral("終了"));
    mnuFileExit->setObjectName(QStringLiteral("mnuFileExit"));

    // Created after the menus, so that it outlives them when the form goes.
    auto *style = new MenuCheckStyle;
    // A widget does not take ownership of the style it is given, so the form has to.
    style->setParent(this);
    mnuFile->setStyle(style);
    // A style set on one menu does not reach its submenu.
    mnuFileMode->setStyle(style);
}
