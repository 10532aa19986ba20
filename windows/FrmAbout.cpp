// The about box's window; its texts and buttons follow.
#include "FrmAbout.h"

#include "WindowMetrics.h"
#include "core/Colours.h"

FrmAbout::FrmAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("ミポちゃんCLOCKのバージョン情報"));
    setFixedSize(WindowMetrics::sizeFromTwips(3450, 1950));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, WindowMetrics::fromBgr(Colours::Pink));
    setPalette(p);
}
