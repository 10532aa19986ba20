// The settings dialog's window; its controls follow.
#include "Form4.h"

#include "WindowMetrics.h"
#include "core/Colours.h"

Form4::Form4(VoicePlayer *voice, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_voice(voice)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("アラームと時報の設定"));
    setFixedSize(WindowMetrics::sizeFromTwips(3480, 3120));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, WindowMetrics::fromBgr(Colours::Pink));
    setPalette(p);
}
