// SPDX-License-Identifier: MIT
// The about box's layout, its two buttons and the message when system information is missing.
#include "FrmAbout.h"

#include "AccessibleNames.h"
#include "DialogWindow.h"
#include "FramedWindow.h"
#include "WindowMetrics.h"
#include "core/Colours.h"
#include "platform/registry/SysInfo.h"
#include "platform/x11/X11Window.h"

#include <QAbstractButton>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

namespace {

QLabel *autoSizeLabel(QWidget *parent, const QString &name, const QString &text, double left,
                      double top)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(p);
    label->move(WindowMetrics::pointFromTwips(left, top));
    label->adjustSize();
    return label;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text, double left)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(
        QRect(WindowMetrics::pointFromTwips(left, 1440), WindowMetrics::sizeFromTwips(1380, 345)));
    return b;
}

} // namespace

FrmAbout::FrmAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    // Closing a dialog never ends the program, even when the only other window is the compact
    // bar, which Qt does not count as a main window.
    setAttribute(Qt::WA_QuitOnClose, false);
    new DialogWindow::ReturnActivation(this);
    new CloseBoxOnly(this, CloseBoxOnly::TaskBar::None);
    setWindowTitle(QStringLiteral("ミポちゃんCLOCKのバージョン情報"));
    const QString iconFile = QStringLiteral(":/images/icon_character.png");
    setWindowIcon(WindowMetrics::iconFromPictures({iconFile}));
    setFixedSize(WindowMetrics::sizeFromTwips(3450, 1950));
    setFont(DialogWindow::defaultFont());
    DialogWindow::setBackColor(this, Colours::Pink);

    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setAccessibleName(AccessibleNames::programIcon());
    const QPixmap icon = WindowMetrics::picture(iconFile);
    picIcon->setPixmap(icon);
    picIcon->move(WindowMetrics::pointFromTwips(240, 120));
    picIcon->resize(icon.isNull() ? WindowMetrics::sizeFromTwips(480, 480)
                                  : icon.deviceIndependentSize().toSize());
    DialogWindow::setBackColor(picIcon, Colours::Pink);

    lblTitle = autoSizeLabel(this, QStringLiteral("lblTitle"), QStringLiteral("ミポちゃんCLOCK"),
                             840, 120);
    // ZOZEDUV_VERSION is the project's version, set by the build: "Ver1.10".
    lblVersion = autoSizeLabel(this, QStringLiteral("lblVersion"),
                               QStringLiteral("Ver" ZOZEDUV_VERSION), 1200, 360);

    lblDescription[0] = autoSizeLabel(
        this, QStringLiteral("lblDescription_0"),
        QStringLiteral("LOVELY★なミポちゃんが時刻を教えてくれる実用的なソフト"), 840, 600);
    lblDescription[0]->setWordWrap(true);
    lblDescription[0]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDescription[0]->resize(WindowMetrics::sizeFromTwips(2565, 450));
    lblDescription[1] = autoSizeLabel(this, QStringLiteral("lblDescription_1"),
                                      QStringLiteral("zozeduv project"), 1200, 1080);

    cmdOK = button(this, QStringLiteral("cmdOK"), QStringLiteral("OK"), 240);
    cmdSysInfo =
        button(this, QStringLiteral("cmdSysInfo"), QStringLiteral("システム情報..."), 1800);
    // Enter presses OK unless the other button has the focus; Esc is OK's as well (reject).
    cmdOK->setDefault(true);
    setTabOrder(cmdOK, cmdSysInfo);
    cmdOK->setFocus(Qt::OtherFocusReason);

    connect(cmdOK, &QPushButton::clicked, this, &FrmAbout::cmdOK_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &FrmAbout::cmdSysInfo_Click);

    Form_Load();
    // After the load's move: a window created before it would be placed by its client corner.
    create();
    X11Window::skipTaskbar(windowHandle());
}

void FrmAbout::Form_Load()
{
    new DialogWindow::ScreenCentring(this);
}

void FrmAbout::cmdOK_Click()
{
    close();
}

void FrmAbout::cmdSysInfo_Click()
{
    StartSysInfo();
}

void FrmAbout::StartSysInfo()
{
    ::StartSysInfo([this] { showUnavailable(); });
}

void FrmAbout::showUnavailable()
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("zozeduv"),
                    QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません"), QMessageBox::Ok, this);
    // A plain OK, as the message box of the system draws it, whatever the icon theme offers.
    if (QAbstractButton *ok = box.button(QMessageBox::Ok))
        ok->setIcon(QIcon());
    box.exec();
}
