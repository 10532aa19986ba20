// The alarm and chime settings dialog.
#pragma once

#include <QDialog>

class VoicePlayer;

class Form4 : public QDialog
{
    Q_OBJECT
public:
    explicit Form4(VoicePlayer *voice, QWidget *parent = nullptr);

private:
    VoicePlayer *m_voice;
};
