// The character window's layout, its mouse handling and its part in a ringing alarm.
#include "Form3.h"

#include "WindowMetrics.h"
#include "core/Colours.h"

#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

namespace {

QLabel *makeLabel(QWidget *parent, const char *name, double left, double top, double points,
                  uint32_t back, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(WindowMetrics::gothicFont(points));
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, WindowMetrics::fromBgr(back));
    label->setPalette(p);
    label->move(WindowMetrics::pointFromTwips(left, top));
    label->adjustSize();
    return label;
}

QLabel *makePicture(QWidget *parent, const char *name, double left, double top,
                    const QString &resource)
{
    auto *picture = new QLabel(parent);
    picture->setObjectName(QString::fromLatin1(name));
    const QPixmap pixmap(resource);
    picture->setPixmap(pixmap);
    picture->move(WindowMetrics::pointFromTwips(left, top));
    if (!pixmap.isNull())
        picture->resize(pixmap.deviceIndependentSize().toSize());
    return picture;
}

} // namespace

Form3::Form3(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("ミポちゃんCLOCK"));
    setWindowIcon(QIcon(QStringLiteral(":/images/icon_character.png")));
    setFixedSize(WindowMetrics::sizeFromTwips(4815, 1830));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, WindowMetrics::fromBgr(Colours::Pink));
    setPalette(p);

    Picture1 = makePicture(this, "Picture1", 120, 120, QStringLiteral(":/images/mascot.png"));
    Label1[0] = makeLabel(this, "Label1_0", 1800, 120, 21.75, Colours::Green,
                          QStringLiteral("12/31(水)"));
    Label1[1] = makeLabel(this, "Label1_1", 1800, 600, 36, Colours::Green,
                          QStringLiteral("00:00:00"));
    Label1[2] = makeLabel(this, "Label1_2", 2160, 1440, 12, Colours::Pink,
                          QStringLiteral("00:00:00"));
    Picture2[0] = makePicture(this, "Picture2_0", 3240, 1320, QStringLiteral(":/images/bulb_off.png"));
    Picture2[1] = makePicture(this, "Picture2_1", 3240, 1320, QStringLiteral(":/images/bulb_on.png"));
    Picture2[2] = makePicture(this, "Picture2_2", 3960, 1320, QStringLiteral(":/images/alarmclock.png"));

    Command1 = new QPushButton(QStringLiteral("止める"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(QRect(WindowMetrics::pointFromTwips(3960, 120),
                                WindowMetrics::sizeFromTwips(735, 375)));
    const QPixmap hand(QStringLiteral(":/images/hand.png"));
    if (!hand.isNull())
        Command1->setCursor(QCursor(hand, 12, 1));
    Command1->hide();
    connect(Command1, &QPushButton::clicked, this, [this] {
        Command1->hide();
        emit stopClicked();
    });

    Picture1->installEventFilter(this);
    for (QLabel *label : Label1)
        label->installEventFilter(this);
    for (QLabel *picture : Picture2)
        picture->installEventFilter(this);
}

double Form3::Top() const
{
    return WindowMetrics::toTwips(pos().y());
}

double Form3::Left() const
{
    return WindowMetrics::toTwips(pos().x());
}

void Form3::setTop(double twips)
{
    move(pos().x(), WindowMetrics::toPixels(twips));
}

void Form3::setLeft(double twips)
{
    move(WindowMetrics::toPixels(twips), pos().y());
}

void Form3::setLabelText(int index, const QString &text)
{
    QLabel *label = Label1.at(index);
    if (label->text() == text)
        return;
    label->setText(text);
    label->adjustSize();
}

void Form3::SetDateTimeBackColor(uint32_t bgr)
{
    for (int i = 0; i < 2; ++i) {
        QPalette p = Label1[i]->palette();
        p.setColor(QPalette::Window, WindowMetrics::fromBgr(bgr));
        Label1[i]->setPalette(p);
    }
}

void Form3::ShowStopButton()
{
    Command1->show();
}

void Form3::FocusStopButton()
{
    activateWindow();
    raise();
    Command1->setFocus(Qt::OtherFocusReason);
}

bool Form3::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        emit activated();
    if (mouseEvent(event))
        return true;
    return QWidget::event(event);
}

bool Form3::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != Command1 && mouseEvent(event))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool Form3::mouseEvent(QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
            emit popupRequested();
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            emit doubleClicked();
        return true;
    }
    return false;
}

void Form3::closeEvent(QCloseEvent *event)
{
    // Any close request, whatever its cause, saves the settings and ends the program.
    event->ignore();
    emit closeRequested();
}
