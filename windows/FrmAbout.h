// SPDX-License-Identifier: MIT
// The about box.
#pragma once

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;

class FrmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit FrmAbout(QWidget *parent = nullptr);

    QLabel *picIcon;
    QLabel *lblTitle;
    QLabel *lblVersion;
    std::array<QLabel *, 2> lblDescription{}; // the description, the credit line
    QPushButton *cmdOK;
    QPushButton *cmdSysInfo;

    // Starts the system information tool named in the registry, or says it is not available.
    void StartSysInfo();

private:
    void Form_Load();
    void cmdOK_Click();
    void cmdSysInfo_Click();
    void showUnavailable();
};
