// SPDX-License-Identifier: MIT
// The hidden menu form: it is never shown and only owns the popup menu mnuFile.
#pragma once

#include <QWidget>

class QAction;
class QMenu;

class Form1 : public QWidget
{
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);

    QMenu *mnuFile;
    QMenu *mnuFileMode;
    QAction *modeCompact;
    QAction *modeMipochan;
    QAction *mnuFileAlarmSet;
    QAction *mnuFileTopMost;
    QAction *mnuFileVersion;
    QAction *mnuSkip;
    QAction *mnuFileExit;
};
