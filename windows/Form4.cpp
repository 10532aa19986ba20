// SPDX-License-Identifier: MIT
// The settings dialog's layout and its controls, each of which writes its field of the clock
// state the moment it changes.
#include "Form4.h"

#include "AccessibleNames.h"
#include "ClockStyles.h"
#include "DialogWindow.h"
#include "FramedWindow.h"
#include "WindowMetrics.h"
#include "core/ClockState.h"
#include "core/Colours.h"
#include "timekeeping/ClockTexts.h"
#include "voice/VoicePlayer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {

void setNumber(QLabel *label, int value)
{
    label->setText(ClockTexts::FormatTwoDigits(value));
    label->adjustSize();
}

QRect twipsRect(double left, double top, double width, double height)
{
    return {WindowMetrics::pointFromTwips(left, top), WindowMetrics::sizeFromTwips(width, height)};
}

// A label that takes the size of its text and lets the dialog's pink show through.
QLabel *autoSizeLabel(QWidget *parent, const QString &name, const QString &text, double left,
                      double top)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(WindowMetrics::pointFromTwips(left, top));
    label->adjustSize();
    return label;
}

// A label of fixed size on its own pink, its text at the top left as the dialog was drawn.
QLabel *boxLabel(QWidget *parent, const QString &name, const QString &text, const QRect &box)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(box);
    DialogWindow::setBackColor(label, Colours::Pink);
    return label;
}

QLabel *picture(QWidget *parent, const QString &name, const QString &resource, double left,
                double top)
{
    auto *box = new QLabel(parent);
    box->setObjectName(name);
    // Scaled as the character window's indicators, to keep the layout's twips.
    const QPixmap pixmap = WindowMetrics::picture(resource);
    box->setPixmap(pixmap);
    box->move(WindowMetrics::pointFromTwips(left, top));
    box->resize(pixmap.isNull() ? WindowMetrics::sizeFromTwips(480, 480)
                                : pixmap.deviceIndependentSize().toSize());
    DialogWindow::setBackColor(box, Colours::Pink);
    return box;
}

template <typename Button>
Button *button(QWidget *parent, const QString &name, const QString &text, const QRect &box)
{
    auto *b = new Button(text, parent);
    b->setObjectName(name);
    b->setGeometry(box);
    DialogWindow::setBackColor(b, Colours::Pink);
    return b;
}

// A horizontal scroll bar whose arrow keys go the way they point. Qt's own takes the inverted
// controls that suit a vertical bar for the horizontal one too, so Right would lower the value.
class HorizontalScrollBar : public QScrollBar
{
public:
    explicit HorizontalScrollBar(QWidget *parent) : QScrollBar(Qt::Horizontal, parent) {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const bool towardsEnd = event->key() == (isRightToLeft() ? Qt::Key_Left : Qt::Key_Right);
        const bool towardsStart = event->key() == (isRightToLeft() ? Qt::Key_Right : Qt::Key_Left);
        if (event->modifiers() == Qt::NoModifier && (towardsEnd || towardsStart)) {
            triggerAction(towardsEnd ? SliderSingleStepAdd : SliderSingleStepSub);
            event->accept();
            return;
        }
        QScrollBar::keyPressEvent(event);
    }

    // The style draws no focus mark on a scroll bar, yet the bars take the focus from Tab: the
    // style's own focus frame is drawn round the bar that has it.
    void paintEvent(QPaintEvent *event) override
    {
        QScrollBar::paintEvent(event);
        if (!hasFocus())
            return;
        QStylePainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.backgroundColor = palette().color(QPalette::Window);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
    }
};

QScrollBar *scrollBar(QWidget *parent, const QString &name, int maximum, double left)
{
    auto *bar = new HorizontalScrollBar(parent);
    bar->setObjectName(name);
    bar->setGeometry(twipsRect(left, 840, 375, 255));
    bar->setRange(0, maximum);
    bar->setSingleStep(1);
    bar->setPageStep(1);
    bar->setValue(0);
    // The value changes when a drag of the thumb ends, not while it is under way.
    bar->setTracking(false);
    bar->setFocusPolicy(Qt::StrongFocus);
    return bar;
}

} // namespace

Form4::Form4(VoicePlayer *voice, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_voice(voice)
{
    setObjectName(QStringLiteral("Form4"));
    // Closing a dialog never ends the program, even when the only other window is the compact
    // bar, which Qt does not count as a main window.
    setAttribute(Qt::WA_QuitOnClose, false);
    new DialogWindow::ReturnActivation(this);
    new CloseBoxOnly(this, CloseBoxOnly::TaskBar::None);
    setWindowTitle(QStringLiteral("アラームと時報の設定"));
    setWindowIcon(WindowMetrics::iconFromPictures({QStringLiteral(":/images/icon_character.png")}));
    setFixedSize(WindowMetrics::sizeFromTwips(3480, 3120));
    setFont(DialogWindow::defaultFont());
    DialogWindow::setBackColor(this, Colours::Pink);

    Label1 =
        autoSizeLabel(this, QStringLiteral("Label1"), QStringLiteral("アラームの設定"), 120, 120);
    const QFont numbers = WindowMetrics::gothicFont(20.25);
    const double numberLefts[5] = {120, 600, 840, 1320, 1560};
    for (int i = 0; i < 5; ++i) {
        // The designed dialog reads 23:23:23 until the load puts the alarm time in.
        const QString text = i % 2 == 0 ? QStringLiteral("23") : QStringLiteral(":");
        // As tall as the font's em, as the layout has them: a line of the gothic is taller.
        auto *label = new WindowMetrics::TextLabel(text, this);
        label->setObjectName(QStringLiteral("Label2_%1").arg(i));
        label->setFont(numbers);
        label->move(WindowMetrics::pointFromTwips(numberLefts[i], 360));
        label->adjustSize();
        Label2[i] = label;
    }
    Check1 = button<QCheckBox>(this, QStringLiteral("Check1"), QStringLiteral("有効にする"),
                               twipsRect(2160, 360, 1215, 180));
    // 180 twips are lower than the style's indicator; the box keeps its size and the indicator
    // shrinks to fit. The style is the dialog's child made after the box, so it outlives it.
    auto *fitted = new FittedIndicatorStyle;
    fitted->setParent(this);
    Check1->setStyle(fitted);
    Picture1[0] = picture(this, QStringLiteral("Picture1_0"),
                          QStringLiteral(":/images/bulb_off.png"), 2400, 600);
    Picture1[1] = picture(this, QStringLiteral("Picture1_1"),
                          QStringLiteral(":/images/bulb_on.png"), 2400, 600);
    HScroll1[0] = scrollBar(this, QStringLiteral("HScroll1_0"), 23, 120);
    HScroll1[1] = scrollBar(this, QStringLiteral("HScroll1_1"), 59, 840);
    HScroll1[2] = scrollBar(this, QStringLiteral("HScroll1_2"), 59, 1560);
    for (int i = 0; i < 3; ++i)
        HScroll1[i]->setAccessibleName(AccessibleNames::alarmScrollBar(i));
    Label3 = autoSizeLabel(this, QStringLiteral("Label3"), QStringLiteral("時報の設定"), 120, 1200);
    Picture1[2] = picture(this, QStringLiteral("Picture1_2"),
                          QStringLiteral(":/images/alarmclock.png"), 2400, 1200);
    Check2 = button<QCheckBox>(this, QStringLiteral("Check2"), QStringLiteral("時報を鳴らす"),
                               twipsRect(120, 1440, 1455, 255));
    Label4 = boxLabel(this, QStringLiteral("Label4"), QStringLiteral("鳴き声の設定"),
                      twipsRect(120, 1800, 1575, 255));

    Command1 = button<QPushButton>(this, QStringLiteral("Command1"), QString(),
                                   twipsRect(2040, 1920, 735, 615));
    const QPixmap speaker = WindowMetrics::picture(QStringLiteral(":/images/speaker.png"));
    Command1->setIcon(QIcon(speaker));
    Command1->setIconSize(speaker.deviceIndependentSize().toSize());
    Command1->setAccessibleName(AccessibleNames::preview());

    const QString voices[3] = {QStringLiteral("鳴き声１（ヤッホー）"),
                               QStringLiteral("鳴き声２（ウェ）"),
                               QStringLiteral("鳴き声３（ランダム）")};
    const double voiceWidths[3] = {1815, 1575, 1815};
    m_options = new QButtonGroup(this);
    m_options->setExclusive(true);
    for (int i = 0; i < 3; ++i) {
        Option1[i] = button<QRadioButton>(this, QStringLiteral("Option1_%1").arg(i), voices[i],
                                          twipsRect(120, 2040 + 240 * i, voiceWidths[i], 255));
        m_options->addButton(Option1[i], i);
    }
    Label5 = boxLabel(this, QStringLiteral("Label5"), QStringLiteral("試聴"),
                      twipsRect(2880, 2160, 375, 255));

    cmdOK = new QPushButton(QStringLiteral("閉じる"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(twipsRect(2040, 2640, 1305, 345));

    // No default and no cancel button: Enter presses only the button that has the focus.
    for (QPushButton *b : {Command1, cmdOK}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    const QList<QWidget *> chain = {HScroll1[0], HScroll1[1], HScroll1[2], Check1,     Check2,
                                    cmdOK,       Option1[0],  Option1[1],  Option1[2], Command1};
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    for (int i = 0; i < 3; ++i) {
        connect(HScroll1[i], &QScrollBar::valueChanged, this, [this, i] { HScroll1_Change(i); });
        connect(Option1[i], &QRadioButton::toggled, this, [this, i](bool selected) {
            if (selected)
                Option1_Click(i);
        });
    }
    connect(Check1, &QCheckBox::toggled, this, &Form4::Check1_Click);
    connect(Check2, &QCheckBox::toggled, this, &Form4::Check2_Click);
    connect(Command1, &QPushButton::clicked, this, &Form4::Command1_Click);
    connect(cmdOK, &QPushButton::clicked, this, &Form4::cmdOK_Click);

    nameIndicators();
    Form_Load();
}

QList<QWidget *> Form4::tabStops() const
{
    QWidget *group = Option1[0];
    for (QRadioButton *option : Option1) {
        if (option->isChecked())
            group = option;
    }
    return {HScroll1[0], HScroll1[1], HScroll1[2], Check1, Check2, cmdOK, group, Command1};
}

void Form4::Form_Load()
{
    new DialogWindow::ScreenCentring(this);

    // Each value set here raises its control's own event where it differs from the control's
    // starting value; the handler writes back the value just read, so loading leaves the clock
    // state as it was.
    const ClockState &s = clockState();
    setNumber(Label2[0], s.AlarmHour);
    HScroll1[0]->setValue(s.AlarmHour);
    setNumber(Label2[2], s.AlarmMinute);
    HScroll1[1]->setValue(s.AlarmMinute);
    setNumber(Label2[4], s.AlarmSecond);
    HScroll1[2]->setValue(s.AlarmSecond);

    if (s.AlarmEnabled == 0) {
        Check1->setChecked(false);
        Picture1[0]->setVisible(true);
        Picture1[1]->setVisible(false);
    } else {
        Check1->setChecked(true);
        Picture1[0]->setVisible(false);
        Picture1[1]->setVisible(true);
    }

    if (s.ChimeEnabled == 0) {
        Check2->setChecked(false);
        Picture1[2]->setVisible(false);
    } else {
        Check2->setChecked(true);
        Picture1[2]->setVisible(true);
    }

    // The settings file keeps the index within the group, so one option is always found.
    if (s.VoiceIndex >= 0 && s.VoiceIndex < int16_t(Option1.size()))
        Option1[s.VoiceIndex]->setChecked(true);
}

void Form4::nameIndicators()
{
    AccessibleNames::nameIndicators({Picture1[0], Picture1[1], Picture1[2]}, Check1->isChecked(),
                                    Check2->isChecked());
}

void Form4::Form_Activate()
{
    cmdOK->setFocus(Qt::ActiveWindowFocusReason);
}

void Form4::HScroll1_Change(int index)
{
    ClockState &s = clockState();
    switch (index) {
    case 0:
        s.AlarmHour = static_cast<int16_t>(HScroll1[0]->value());
        setNumber(Label2[0], s.AlarmHour);
        break;
    case 1:
        s.AlarmMinute = static_cast<int16_t>(HScroll1[1]->value());
        setNumber(Label2[2], s.AlarmMinute);
        break;
    default:
        s.AlarmSecond = static_cast<int16_t>(HScroll1[2]->value());
        setNumber(Label2[4], s.AlarmSecond);
        break;
    }
}

void Form4::Check1_Click()
{
    ClockState &s = clockState();
    if (!Check1->isChecked()) {
        s.AlarmEnabled = 0;
        Picture1[0]->setVisible(true);
        Picture1[1]->setVisible(false);
    } else {
        s.AlarmEnabled = 1;
        Picture1[0]->setVisible(false);
        Picture1[1]->setVisible(true);
    }
    nameIndicators();
}

void Form4::Check2_Click()
{
    ClockState &s = clockState();
    if (!Check2->isChecked()) {
        s.ChimeEnabled = 0;
        Picture1[2]->setVisible(false);
    } else {
        s.ChimeEnabled = 1;
        Picture1[2]->setVisible(true);
    }
    nameIndicators();
}

void Form4::Option1_Click(int index)
{
    clockState().VoiceIndex = static_cast<int16_t>(index);
}

void Form4::Command1_Click()
{
    // The wait for the clip's end runs the event loop, so the dialog stays usable meanwhile.
    if (m_voice)
        m_voice->PlayVoice();
}

void Form4::cmdOK_Click()
{
    close();
}

bool Form4::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate)
        Form_Activate();
    return handled;
}

void Form4::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Not a cancel: the dialog has none, so Esc leaves it open.
        event->accept();
        return;
    case Qt::Key_Enter:
    case Qt::Key_Return:
        // The buttons are not auto-default, so Enter reaches here; it presses the one that has
        // the focus and nothing else.
        if (auto *focused = qobject_cast<QPushButton *>(focusWidget()))
            focused->click();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool Form4::focusNextPrevChild(bool next)
{
    const QList<QWidget *> stops = tabStops();
    QWidget *current = focusWidget();
    for (QRadioButton *option : Option1) {
        if (current == option)
            current = stops[6];
    }
    const qsizetype at = stops.indexOf(current);
    if (at < 0)
        return QDialog::focusNextPrevChild(next);
    const qsizetype count = stops.size();
    const qsizetype to = (at + (next ? 1 : count - 1)) % count;
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
