// SPDX-License-Identifier: MIT
// The alarm and chime settings dialog.
#pragma once

#include <QDialog>
#include <array>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class VoicePlayer;

class Form4 : public QDialog
{
    Q_OBJECT
public:
    explicit Form4(VoicePlayer *voice, QWidget *parent = nullptr);

    QLabel *Label1;
    std::array<QLabel *, 5> Label2{}; // hour, ":", minute, ":", second
    QCheckBox *Check1;
    std::array<QLabel *, 3> Picture1{}; // unlit bulb, lit bulb, alarm clock
    std::array<QScrollBar *, 3> HScroll1{};
    QLabel *Label3;
    QCheckBox *Check2;
    QLabel *Label4;
    QPushButton *Command1;
    std::array<QRadioButton *, 3> Option1{};
    QLabel *Label5;
    QPushButton *cmdOK;

    // The interactive controls in the order Tab visits them; the option group is one stop, at
    // whichever option is selected.
    QList<QWidget *> tabStops() const;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void Form_Load();
    void Form_Activate();
    // The pictures' accessible names for the states the check boxes show.
    void nameIndicators();
    void HScroll1_Change(int index);
    void Check1_Click();
    void Check2_Click();
    void Option1_Click(int index);
    void Command1_Click();
    void cmdOK_Click();

    VoicePlayer *m_voice;
    QButtonGroup *m_options;
};
