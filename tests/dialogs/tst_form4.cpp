// SPDX-License-Identifier: MIT
// The settings dialog: its layout, the load from the clock state, every control writing its
// field, the preview, the keyboard and the focus.
#include "DialogChecks.h"
#include "core/ClockState.h"
#include "support/FakeClock.h"
#include "support/FakeSoundLibrary.h"
#include "support/FakeWindows.h"
#include "voice/VoicePlayer.h"
#include "windows/DialogWindow.h"
#include "windows/Form4.h"
#include "windows/WindowMetrics.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// How a control's background is checked in the layout table. Rows store it as a plain int, so the
// enum needs no metatype of its own for the data column; Any skips the check.
enum Colour
{
    Transparent,
    OwnPink,
    Standard,
    Any
};

// The six settings the dialog edits, gathered into one value so that a test can set, read and
// compare them at once.
struct Alarm
{
    // The order matters, because tests fill these by position: {7, 5, 0, 1, 1, 0} is 7:05:00 with
    // alarm and chime on and the first voice. They are int rather than int16_t so that braces can
    // take int variables without a narrowing error. The tests use 0 or 1 for enabled and chime,
    // and 0 to 2 for voice, 2 being the random one.
    int hour, minute, second, enabled, chime, voice;
};

// Writes straight into the shared clock state. A dialog reads it while being constructed, so call
// this before creating one.
void setState(const Alarm &a)
{
    ClockState &s = clockState();
    s.AlarmHour = int16_t(a.hour);
    s.AlarmMinute = int16_t(a.minute);
    s.AlarmSecond = int16_t(a.second);
    s.AlarmEnabled = int16_t(a.enabled);
    s.ChimeEnabled = int16_t(a.chime);
    s.VoiceIndex = int16_t(a.voice);
}

// Takes a copy of the shared state, so a later change to the clock does not alter a result already
// held.
Alarm stateNow()
{
    const ClockState &s = clockState();
    // Filled by position, so this order must stay the order of Alarm's fields; a swap of two would
    // still compile.
    return {s.AlarmHour,    s.AlarmMinute,  s.AlarmSecond,
            s.AlarmEnabled, s.ChimeEnabled, s.VoiceIndex};
}

// QCOMPARE needs this to compare two Alarms; a field added to the struct must be added here too,
// or a difference in it would pass unnoticed.
bool operator==(const Alarm &a, const Alarm &b)
{
    return a.hour == b.hour && a.minute == b.minute && a.second == b.second &&
           a.enabled == b.enabled && a.chime == b.chime && a.voice == b.voice;
}

// Turns a box given in twips into pixels, position and size converted separately. At 15 twips to
// the pixel, (2400, 600, 480, 480) becomes a 32 by 32 box at (160, 40).
QRect twips(double left, double top, double width, double height)
{
    return {WindowMetrics::pointFromTwips(left, top), WindowMetrics::sizeFromTwips(width, height)};
}

// Found by QCOMPARE through the type's namespace.
char *toString(const Alarm &a)
{
    const QString text = QStringLiteral("%1:%2:%3 alarm %4 chime %5 voice %6")
                             .arg(a.hour)
                             .arg(a.minute)
                             .arg(a.second)
                             .arg(a.enabled)
                             .arg(a.chime)
                             .arg(a.voice);
    // QTest releases the returned text with delete[], which fits the buffer qstrdup allocates. The
    // temporary QByteArray is gone after this line, so its data must be copied.
    return qstrdup(text.toUtf8().constData());
}

// Asks whether the widget would show if its window did. A plain isVisible() is false for
// everything in a dialog that was never shown, and several tests look at such a dialog.
bool shown(const QWidget *widget)
{
    return widget->isVisibleTo(widget->window());
}

} // namespace

// Lets an Alarm travel through QTest's data columns, as load_data() and load() need. The macro
// specializes a Qt template, so it must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Alarm)

class Form4Test : public QObject
{
    Q_OBJECT

private slots:
    // QTest finds these slots by name through the meta-object: init() and cleanup() surround each
    // test function, once per data row, and a slot ending in _data supplies the rows for its
    // namesake. A renamed test must keep the two names matched.
    void init();
    void cleanup();

    void windowAndControls();
    void layout_data();
    void layout();
    void numberLabelsUseTheGothicFont();
    void pictures();
    void centredAtLoad();

    void load_data();
    void load();

    void scrollBarWritesItsField_data();
    void scrollBarWritesItsField();
    void scrollBarStepsByOne_data();
    void scrollBarStepsByOne();
    void scrollBarDoesNotWrap_data();
    void scrollBarDoesNotWrap();
    void dragWritesOnlyWhenItEnds();
    void alarmCheckBox();
    void chimeCheckBox();
    void alarmCheckBoxDrawsItsIndicatorWhole();
    void options_data();
    void options();

    void previewPlaysTheChosenVoice_data();
    void previewPlaysTheChosenVoice();
    void previewOfTheRandomVoicePlaysBoth();
    void previewKeepsTheDialogResponsive();
    void previewWithoutAVoiceDoesNothing();

    void focusOnCloseAtEveryActivation();
    void tabOrder_data();
    void tabOrder();
    void noDefaultButton();
    void escapeDoesNotClose_data();
    void escapeDoesNotClose();
    void enterPressesOnlyTheFocusedButton();
    void closeButtonAndCloseBoxClose_data();
    void closeButtonAndCloseBoxClose();
    void closingSavesNothing();
    void closingNeverEndsTheProgram();
    void closingHandsTheActivationBack();

private:
    // Returns null when the dialog never becomes active, so callers check the result first.
    // Without a player the preview button has nothing to play.
    std::unique_ptr<Form4> showDialog(VoicePlayer *voice = nullptr);

    // What init() found, put back by cleanup(), so that no test leaves its settings or working
    // directory to the next.
    ClockState m_saved;
    QString m_savedDir;
};

// The state is global to the process, so it is reset to a default ClockState here; tests that do
// not call setState() rely on that.
void Form4Test::init()
{
    m_saved = clockState();
    m_savedDir = QDir::currentPath();
    clockState() = ClockState();
}

// QTest runs this after a failed test as well, so the state and the directory come back even when
// a check returned early.
void Form4Test::cleanup()
{
    // topLevelWidgets() returns a list of its own, so closing windows does not disturb the loop.
    // The locals of the test are already destroyed; this reaches whatever is left over.
    for (QWidget *w : QApplication::topLevelWidgets())
        w->close();
    clockState() = m_saved;
    QDir::setCurrent(m_savedDir);
}

std::unique_ptr<Form4> Form4Test::showDialog(VoicePlayer *voice)
{
    // The explicit template argument names the dialog to build; the player pointer is forwarded to
    // its constructor.
    return DialogChecks::showActive<Form4>(voice);
}

void Form4Test::windowAndControls()
{
    // Enough without showing it: the title, size, flags, palette and icon are all set by the time
    // the constructor returns.
    Form4 dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("アラームと時報の設定"));
    QCOMPARE(dialog.size(), WindowMetrics::sizeFromTwips(3480, 3120));
    DialogChecks::fixedPinkDialog(dialog);
    // A failed check inside fixedPinkDialog() returns only from that helper, so without this the
    // test would run on after the failure.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!dialog.isSizeGripEnabled());
    // Both sides are brought to one pixel format first, because images of different formats count
    // as unequal even when they look alike.
    QCOMPARE(dialog.windowIcon().pixmap(32, 32).toImage().convertToFormat(
                 QImage::Format_ARGB32_Premultiplied),
             QImage(QStringLiteral(":/images/icon_character.png"))
                 .convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// One row per control: its object name, its text, its box in twips, whether it sizes itself to its
// text, and its background.
void Form4Test::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<bool>("sizedToText");
    QTest::addColumn<int>("colour");

    const QString none;
    // For a control sized to its text, only the position of the box is compared, except for the
    // Label2 group, whose size is checked as well.
    QTest::newRow("Label1") << "Label1"
                            << "アラームの設定" << twips(120, 120, 1215, 180) << true
                            << int(Transparent);
    // In the Label2 group the indices 0, 2 and 4 are hour, minute and second, and 1 and 3 are the
    // colons between them. The "00" matches the zeroed state these dialogs load.
    QTest::newRow("Label2(0)") << "Label2_0"
                               << "00" << twips(120, 360, 420, 405) << true << int(Transparent);
    QTest::newRow("Label2(1)") << "Label2_1"
                               << ":" << twips(600, 360, 210, 405) << true << int(Transparent);
    QTest::newRow("Label2(2)") << "Label2_2"
                               << "00" << twips(840, 360, 420, 405) << true << int(Transparent);
    QTest::newRow("Label2(3)") << "Label2_3"
                               << ":" << twips(1320, 360, 210, 405) << true << int(Transparent);
    QTest::newRow("Label2(4)") << "Label2_4"
                               << "00" << twips(1560, 360, 420, 405) << true << int(Transparent);
    QTest::newRow("Check1") << "Check1"
                            << "有効にする" << twips(2160, 360, 1215, 180) << false << int(OwnPink);
    QTest::newRow("Picture1(0)") << "Picture1_0" << none << twips(2400, 600, 480, 480) << false
                                 << int(OwnPink);
    // The same box as Picture1(0): the two bulbs lie on top of each other, and the alarm setting
    // decides which one shows.
    QTest::newRow("Picture1(1)") << "Picture1_1" << none << twips(2400, 600, 480, 480) << false
                                 << int(OwnPink);
    // A scroll bar is neither a label nor a button and its colour is left open, so these rows
    // check the position and size alone.
    QTest::newRow("HScroll1(0)") << "HScroll1_0" << none << twips(120, 840, 375, 255) << false
                                 << int(Any);
    QTest::newRow("HScroll1(1)") << "HScroll1_1" << none << twips(840, 840, 375, 255) << false
                                 << int(Any);
    QTest::newRow("HScroll1(2)") << "HScroll1_2" << none << twips(1560, 840, 375, 255) << false
                                 << int(Any);
    QTest::newRow("Label3") << "Label3"
                            << "時報の設定" << twips(120, 1200, 900, 180) << true
                            << int(Transparent);
    QTest::newRow("Picture1(2)") << "Picture1_2" << none << twips(2400, 1200, 480, 480) << false
                                 << int(OwnPink);
    QTest::newRow("Check2") << "Check2"
                            << "時報を鳴らす" << twips(120, 1440, 1455, 255) << false
                            << int(OwnPink);
    QTest::newRow("Label4") << "Label4"
                            << "鳴き声の設定" << twips(120, 1800, 1575, 255) << false
                            << int(OwnPink);
    // The empty text counts here: a button's text is compared even when empty, so the preview
    // button must carry a picture and no words.
    QTest::newRow("Command1") << "Command1" << none << twips(2040, 1920, 735, 615) << false
                              << int(OwnPink);
    QTest::newRow("Option1(0)") << "Option1_0"
                                << "鳴き声１（ヤッホー）" << twips(120, 2040, 1815, 255) << false
                                << int(OwnPink);
    QTest::newRow("Option1(1)") << "Option1_1"
                                << "鳴き声２（ウェ）" << twips(120, 2280, 1575, 255) << false
                                << int(OwnPink);
    QTest::newRow("Option1(2)") << "Option1_2"
                                << "鳴き声３（ランダム）" << twips(120, 2520, 1815, 255) << false
                                << int(OwnPink);
    QTest::newRow("Label5") << "Label5"
                            << "試聴" << twips(2880, 2160, 375, 255) << false << int(OwnPink);
    // Its Button colour must be the application's own, not the dialog's pink.
    QTest::newRow("cmdOK") << "cmdOK"
                           << "閉じる" << twips(2040, 2640, 1305, 345) << false << int(Standard);
}

void Form4Test::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, box);
    QFETCH(bool, sizedToText);
    QFETCH(int, colour);

    Form4 dialog(nullptr);
    // Looks the control up by object name and gives null when there is none, so a renamed object
    // fails here rather than crashing below.
    auto *control = dialog.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->pos(), box.topLeft());
    if (sizedToText) {
        // Sized to its text in this font; the whole text shows.
        QCOMPARE(control->size(), control->sizeHint());
        // The number labels' gothic measures as the layout does: each one's text fills its
        // box to the pixel, and the label is as tall as the font's em.
        if (name.startsWith(QLatin1String("Label2"))) {
            // One pixel of rounding is allowed either way. A two-digit label is 420 by 405 twips,
            // or 28 by 27 pixels, so 27 to 29 by 26 to 28 passes.
            QVERIFY2(
                qAbs(control->width() - box.width()) <= 1 &&
                    qAbs(control->height() - box.height()) <= 1,
                qPrintable(QStringLiteral("%1x%2").arg(control->width()).arg(control->height())));
        }
    } else {
        QCOMPARE(control->size(), box.size());
    }
    // Rows without a text skip this, which leaves the picture labels out.
    if (auto *label = qobject_cast<QLabel *>(control); label && !text.isEmpty())
        QCOMPARE(label->text(), text);
    // Covers push buttons, check boxes and radio buttons alike, since they share this base class.
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        QCOMPARE(button->text(), text);
    const QColor pink(0xFF, 0xC0, 0xFF);
    // A transparent control lets the dialog's pink through and so must not fill itself. One with
    // its own pink must both fill and have the right colour; either alone would not paint it.
    switch (colour) {
    case Transparent:
        QVERIFY(!control->autoFillBackground());
        break;
    case OwnPink:
        QVERIFY(control->autoFillBackground());
        // Asked through the widget's background role, because that is the role it fills with, and
        // it need not be Window.
        QCOMPARE(control->palette().color(control->backgroundRole()), pink);
        break;
    case Standard:
        QCOMPARE(control->palette().color(QPalette::Button),
                 QApplication::palette().color(QPalette::Button));
        break;
    default:
        break;
    }
}

// The group includes the colons, so all five labels must have the font.
void Form4Test::numberLabelsUseTheGothicFont()
{
    Form4 dialog(nullptr);
    const QFont expected = WindowMetrics::gothicFont(20.25);
    for (QLabel *label : dialog.Label2) {
        QCOMPARE(label->font().families(), expected.families());
        QCOMPARE(label->font().pointSizeF(), 20.25);
        // QFontInfo reports the font really used, not the one asked for, so this fails if the
        // system substitutes a family without Japanese.
        const QString family = QFontInfo(label->font()).family();
        QVERIFY2(QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese),
                 qPrintable(family));
    }
    // The other controls keep the dialog's own font.
    QCOMPARE(dialog.Label1->font(), dialog.font());
    QCOMPARE(dialog.cmdOK->font(), dialog.font());
}

void Form4Test::pictures()
{
    Form4 dialog(nullptr);
    const QString files[3] = {QStringLiteral(":/images/bulb_off.png"),
                              QStringLiteral(":/images/bulb_on.png"),
                              QStringLiteral(":/images/alarmclock.png")};
    for (int i = 0; i < 3; ++i) {
        const QImage expected =
            QImage(files[i]).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // A missing resource gives a null image, and two null images compare equal; without this
        // check a lost picture would pass.
        QVERIFY(!expected.isNull());
        QCOMPARE(dialog.Picture1[i]->pixmap().toImage().convertToFormat(
                     QImage::Format_ARGB32_Premultiplied),
                 expected);
    }
    QVERIFY(dialog.Command1->text().isEmpty());
    // The icon size has to be set as well, since the button draws its icon at this size whatever
    // the picture measures.
    QCOMPARE(dialog.Command1->iconSize(), QSize(40, 32));
    QCOMPARE(dialog.Command1->icon()
                 .pixmap(QSize(40, 32))
                 .toImage()
                 .convertToFormat(QImage::Format_ARGB32_Premultiplied),
             QImage(QStringLiteral(":/images/speaker.png"))
                 .convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void Form4Test::centredAtLoad()
{
    Form4 dialog(nullptr);
    // Offscreen windows have no frame, so the outer size is the client size.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // Worked in twips, 15 to the pixel. On a screen 800 pixels wide that is (12000 - 3480) / 2 =
    // 4260 twips, or 284 pixels from the left.
    const double left = (screen.width() * 15.0 - 3480) / 2;
    const double top = (screen.height() * 15.0 - 3120) / 2;
    QCOMPARE(dialog.pos(), WindowMetrics::pointFromTwips(left, top));
    // The calculation alone, with fixed numbers: (19200 - 3510) / 2 = 7845 and (12000 - 3405) / 2
    // = 4297.5. The half twip must survive, so no rounding may happen before the change to pixels.
    QCOMPARE(DialogWindow::centredPosition(QSizeF(19200, 12000), QSizeF(3510, 3405)),
             QPointF(7845, 4297.5));
}

// The rows cover both ends of each time field, one-digit values that need a leading zero, both
// settings of the two check boxes, and all three voices.
void Form4Test::load_data()
{
    QTest::addColumn<Alarm>("state");
    QTest::addColumn<QStringList>("labels");

    QTest::newRow("7:05:00") << Alarm{7, 5, 0, 1, 1, 0} << QStringList{"07", "05", "00"};
    QTest::newRow("all zero") << Alarm{0, 0, 0, 0, 0, 0} << QStringList{"00", "00", "00"};
    QTest::newRow("23:59:59") << Alarm{23, 59, 59, 1, 0, 1} << QStringList{"23", "59", "59"};
    QTest::newRow("first voice") << Alarm{12, 30, 45, 0, 1, 0} << QStringList{"12", "30", "45"};
    QTest::newRow("second voice") << Alarm{1, 2, 3, 1, 0, 1} << QStringList{"01", "02", "03"};
    QTest::newRow("random voice") << Alarm{10, 0, 9, 0, 1, 2} << QStringList{"10", "00", "09"};
}

void Form4Test::load()
{
    QFETCH(Alarm, state);
    QFETCH(QStringList, labels);
    setState(state);

    // Constructing the dialog is what loads it, so the state has to be in place before this line.
    Form4 dialog(nullptr);

    QCOMPARE(stateNow(), state); // loading never changes the clock state
    // The labels of the table are hour, minute and second in turn, which sit at 0, 2 and 4 in
    // Label2.
    QCOMPARE(dialog.Label2[0]->text(), labels[0]);
    QCOMPARE(dialog.Label2[2]->text(), labels[1]);
    QCOMPARE(dialog.Label2[4]->text(), labels[2]);
    QCOMPARE(dialog.Label2[1]->text(), QStringLiteral(":"));
    QCOMPARE(dialog.Label2[3]->text(), QStringLiteral(":"));
    QCOMPARE(dialog.HScroll1[0]->value(), state.hour);
    QCOMPARE(dialog.HScroll1[1]->value(), state.minute);
    QCOMPARE(dialog.HScroll1[2]->value(), state.second);
    QCOMPARE(dialog.Check1->isChecked(), state.enabled != 0);
    // The two checks together demand that exactly one bulb shows, the unlit one when the alarm is
    // off.
    QCOMPARE(shown(dialog.Picture1[0]), state.enabled == 0);
    QCOMPARE(shown(dialog.Picture1[1]), state.enabled != 0);
    QCOMPARE(dialog.Check2->isChecked(), state.chime != 0);
    QCOMPARE(shown(dialog.Picture1[2]), state.chime != 0);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(dialog.Option1[i]->isChecked(), i == state.voice);

    // Showing and activating it changes nothing either.
    dialog.show();
    // Activation runs code of its own, such as moving the focus, so the state is compared again
    // once the window is active.
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(stateNow(), state);
}

// The last column is the Label2 index that shows the field, twice the scroll bar's index because
// of the colons between.
void Form4Test::scrollBarWritesItsField_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("label");

    QTest::newRow("hour") << 0 << 17 << 0;
    QTest::newRow("hour to 0") << 0 << 0 << 0;
    QTest::newRow("minute") << 1 << 8 << 2;
    QTest::newRow("minute to 59") << 1 << 59 << 2;
    QTest::newRow("second") << 2 << 42 << 4;
    QTest::newRow("second to 1") << 2 << 1 << 4;
}

void Form4Test::scrollBarWritesItsField()
{
    QFETCH(int, index);
    QFETCH(int, value);
    QFETCH(int, label);
    // All three fields start at 5, a value no row sets, so a bar that wrote to the wrong field
    // would be seen.
    setState({5, 5, 5, 0, 0, 0});

    Form4 dialog(nullptr);
    dialog.HScroll1[index]->setValue(value);

    const int fields[3] = {clockState().AlarmHour, clockState().AlarmMinute,
                           clockState().AlarmSecond};
    // For the row "minute" this expects 5, 8 and 5; the label must then read "08" and the other
    // two still "05".
    for (int i = 0; i < 3; ++i)
        QCOMPARE(fields[i], i == index ? value : 5);
    QCOMPARE(dialog.Label2[label]->text(), QString::number(value).rightJustified(2, u'0'));
    for (int other : {0, 2, 4}) {
        if (other != label)
            QCOMPARE(dialog.Label2[other]->text(), QStringLiteral("05"));
    }
}

// Arrows and track clicks move by the same amount, so the page step must be 1 like the single
// step. QScrollBar's own page step is 10, and left at that the track rows would fail.
void Form4Test::scrollBarStepsByOne_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("expected");

    QTest::newRow("right arrow") << int(QAbstractSlider::SliderSingleStepAdd) << 11;
    QTest::newRow("left arrow") << int(QAbstractSlider::SliderSingleStepSub) << 9;
    QTest::newRow("track right of the thumb") << int(QAbstractSlider::SliderPageStepAdd) << 11;
    QTest::newRow("track left of the thumb") << int(QAbstractSlider::SliderPageStepSub) << 9;
}

void Form4Test::scrollBarStepsByOne()
{
    QFETCH(int, action);
    QFETCH(int, expected);
    // Ten lies inside all three ranges with room on both sides, so neither direction is stopped by
    // an end.
    setState({10, 10, 10, 0, 0, 0});

    Form4 dialog(nullptr);
    for (int i = 0; i < 3; ++i)
        dialog.HScroll1[i]->triggerAction(QAbstractSlider::SliderAction(action));

    QCOMPARE(clockState().AlarmHour, expected);
    QCOMPARE(clockState().AlarmMinute, expected);
    QCOMPARE(clockState().AlarmSecond, expected);
}

// Both ends of each range, with the key that pushes against that end.
void Form4Test::scrollBarDoesNotWrap_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");

    QTest::newRow("hour 23, right") << 0 << 23 << int(Qt::Key_Right);
    QTest::newRow("hour 0, left") << 0 << 0 << int(Qt::Key_Left);
    QTest::newRow("minute 59, right") << 1 << 59 << int(Qt::Key_Right);
    QTest::newRow("minute 0, left") << 1 << 0 << int(Qt::Key_Left);
    QTest::newRow("second 59, right") << 2 << 59 << int(Qt::Key_Right);
    QTest::newRow("second 0, left") << 2 << 0 << int(Qt::Key_Left);
}

void Form4Test::scrollBarDoesNotWrap()
{
    QFETCH(int, index);
    QFETCH(int, start);
    QFETCH(int, key);
    // All three fields get the same start, so in the 59 rows the hour holds a value above 23; only
    // the field under test is compared at the end.
    setState({start, start, start, 0, 0, 0});

    // Shown and active, because the bar is to hold the keyboard focus.
    auto dialog = showDialog();
    QVERIFY(dialog);
    QScrollBar *bar = dialog->HScroll1[index];
    bar->setFocus(Qt::OtherFocusReason);
    // Repeated presses, so that a wrap on a later press would show up too, not just one on the
    // first.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(bar, Qt::Key(key));
    const bool up = key == Qt::Key_Right;
    for (int i = 0; i < 3; ++i) {
        // The same push once more without the keyboard, by the arrow and by the track.
        bar->triggerAction(up ? QAbstractSlider::SliderSingleStepAdd
                              : QAbstractSlider::SliderSingleStepSub);
        bar->triggerAction(up ? QAbstractSlider::SliderPageStepAdd
                              : QAbstractSlider::SliderPageStepSub);
    }

    QCOMPARE(bar->value(), start);
    const int fields[3] = {clockState().AlarmHour, clockState().AlarmMinute,
                           clockState().AlarmSecond};
    QCOMPARE(fields[index], start);

    // One step back the other way moves it, so the keys did reach the scroll bar.
    QTest::keyClick(bar, up ? Qt::Key_Left : Qt::Key_Right);
    // From 59 the value goes to 58, from 0 to 1. Without this, a bar that ignored all keys would
    // pass the checks above.
    QCOMPARE(bar->value(), up ? start - 1 : start + 1);
}

void Form4Test::dragWritesOnlyWhenItEnds()
{
    setState({3, 3, 3, 0, 0, 0});
    Form4 dialog(nullptr);
    QScrollBar *bar = dialog.HScroll1[1];

    // Holding the slider down makes the next move a drag: its position changes while its value
    // stays, until release. A slider that tracks would change its value at once and fail the two
    // checks below.
    bar->setSliderDown(true);
    bar->setSliderPosition(40);
    QCOMPARE(clockState().AlarmMinute, 3);
    QCOMPARE(dialog.Label2[2]->text(), QStringLiteral("03"));

    // Letting go takes the position over as the value, and that is when both the field and the
    // label follow.
    bar->setSliderDown(false);
    QCOMPARE(clockState().AlarmMinute, 40);
    QCOMPARE(dialog.Label2[2]->text(), QStringLiteral("40"));
}

void Form4Test::alarmCheckBox()
{
    setState({0, 0, 0, 0, 0, 0});
    auto dialog = showDialog();
    QVERIFY(dialog);
    QVERIFY(shown(dialog->Picture1[0]));
    QVERIFY(!shown(dialog->Picture1[1]));
    QCOMPARE(dialog->Picture1[0]->accessibleName(), QStringLiteral("アラーム：オフ"));

    // The state must become 1, not merely something other than zero.
    QTest::mouseClick(dialog->Check1, Qt::LeftButton);
    QCOMPARE(clockState().AlarmEnabled, 1);
    QVERIFY(!shown(dialog->Picture1[0]));
    QVERIFY(shown(dialog->Picture1[1]));
    // A screen reader hears the state the visible bulb shows.
    QCOMPARE(dialog->Picture1[1]->accessibleName(), QStringLiteral("アラーム：オン"));

    QTest::mouseClick(dialog->Check1, Qt::LeftButton);
    QCOMPARE(clockState().AlarmEnabled, 0);
    QVERIFY(shown(dialog->Picture1[0]));
    QVERIFY(!shown(dialog->Picture1[1]));

    // The space bar works as the click does.
    dialog->Check1->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(dialog->Check1, Qt::Key_Space);
    QCOMPARE(clockState().AlarmEnabled, 1);
    QVERIFY(shown(dialog->Picture1[1]));
    // The alarm box must leave the chime alone; chimeCheckBox() checks the reverse.
    QCOMPARE(clockState().ChimeEnabled, 0);
}

void Form4Test::alarmCheckBoxDrawsItsIndicatorWhole()
{
    setState({0, 0, 0, 0, 0, 0});
    auto dialog = showDialog();
    QVERIFY(dialog);
    QCheckBox *box = dialog->Check1;
    // The tabled size stays, and the style's indicator lies within it, border and all.
    QCOMPARE(box->size(), WindowMetrics::sizeFromTwips(1215, 180));
    QStyleOptionButton option;
    // Copies the box's size and state into the option, from which the style works out where the
    // indicator goes.
    option.initFrom(box);
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QVERIFY2(box->rect().contains(indicator),
             qPrintable(QStringLiteral("indicator %1,%2 %3x%4 in a box %5 high")
                            .arg(indicator.x())
                            .arg(indicator.y())
                            .arg(indicator.width())
                            .arg(indicator.height())
                            .arg(box->height())));
    // In a box 12 pixels high the indicator must be at least 10, so it cannot pass by being shrunk
    // to almost nothing.
    QVERIFY(indicator.height() >= box->height() - 2);
    // The other check box, high enough, keeps the style's own indicator.
    QCOMPARE(dialog->Check2->style(), QApplication::style());
}

void Form4Test::chimeCheckBox()
{
    // The alarm starts on, so the end of the test can tell that clicking the chime box did not
    // switch it off.
    setState({0, 0, 0, 1, 0, 0});
    auto dialog = showDialog();
    QVERIFY(dialog);
    QVERIFY(!shown(dialog->Picture1[2]));

    QTest::mouseClick(dialog->Check2, Qt::LeftButton);
    QCOMPARE(clockState().ChimeEnabled, 1);
    QVERIFY(shown(dialog->Picture1[2]));
    QCOMPARE(dialog->Picture1[2]->accessibleName(), QStringLiteral("時報：オン"));

    QTest::mouseClick(dialog->Check2, Qt::LeftButton);
    QCOMPARE(clockState().ChimeEnabled, 0);
    QVERIFY(!shown(dialog->Picture1[2]));
    QCOMPARE(clockState().AlarmEnabled, 1);
    QVERIFY(shown(dialog->Picture1[1]));
}

void Form4Test::options_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("clicked");

    QTest::newRow("first to second") << 0 << 1;
    QTest::newRow("first to random") << 0 << 2;
    QTest::newRow("random to first") << 2 << 0;
    QTest::newRow("second to random") << 1 << 2;
}

// Each row starts with one option chosen and clicks another. The group must write the new index
// and uncheck the old option.
void Form4Test::options()
{
    QFETCH(int, start);
    QFETCH(int, clicked);
    setState({0, 0, 0, 0, 0, start});

    auto dialog = showDialog();
    QVERIFY(dialog);
    QTest::mouseClick(dialog->Option1[clicked], Qt::LeftButton);

    QCOMPARE(clockState().VoiceIndex, clicked);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(dialog->Option1[i]->isChecked(), i == clicked);
}

void Form4Test::previewPlaysTheChosenVoice_data()
{
    QTest::addColumn<int>("voice");
    QTest::addColumn<QString>("clip");

    QTest::newRow("first voice") << 0 << "MIPO01";
    QTest::newRow("second voice") << 1 << "MIPO02";
}

void Form4Test::previewPlaysTheChosenVoice()
{
    QFETCH(int, voice);
    QFETCH(QString, clip);
    // Starts with the other voice, 1 for the first row and 0 for the second, so the right clip can
    // play only if the click on the option counted.
    setState({0, 0, 0, 0, 0, 1 - voice});

    FakeSoundLibrary library;
    FakeWindows host;
    FakeClock clock;
    // Declared before the dialog and so destroyed after it, since the dialog holds a pointer to
    // the player. The player in turn refers to the three fakes above it, which is why they come
    // first.
    VoicePlayer player(library, host, clock);
    auto dialog = showDialog(&player);
    QVERIFY(dialog);

    // The option chosen in the dialog is the one that plays, at once.
    QTest::mouseClick(dialog->Option1[voice], Qt::LeftButton);
    QTest::mouseClick(dialog->Command1, Qt::LeftButton);

    // Checked directly after the click, as the preview returns only once the clip is over. The
    // list must hold this one clip and no other.
    QCOMPARE(library.clipsPlayed(), QStringList{clip});
    QVERIFY(library.live.empty()); // played to its end and freed
    QCOMPARE(library.openCount, 0);
}

void Form4Test::previewOfTheRandomVoicePlaysBoth()
{
    setState({0, 0, 0, 0, 0, 2});
    FakeSoundLibrary library;
    FakeWindows host;
    FakeClock clock;
    VoicePlayer player(library, host, clock);
    auto dialog = showDialog(&player);
    QVERIFY(dialog);

    for (int i = 0; i < 20; ++i) {
        // Moves the fake clock on so that the previews start at different readings.
        clock.advanceMs(137);
        QTest::mouseClick(dialog->Command1, Qt::LeftButton);
    }

    const QStringList played = library.clipsPlayed();
    // One clip for each click: none skipped and none doubled.
    QCOMPARE(played.size(), 20);
    QVERIFY(played.contains(QStringLiteral("MIPO01")));
    QVERIFY(played.contains(QStringLiteral("MIPO02")));
    QVERIFY(!played.contains(QStringLiteral("?")));
}

void Form4Test::previewKeepsTheDialogResponsive()
{
    setState({6, 6, 6, 0, 0, 0});
    FakeSoundLibrary library;
    // Stretches the clip over several polls, so that the player has to wait and there is time for
    // events to be handled.
    library.pollsPerClip = 5;
    FakeWindows host;
    int waits = 0;
    // The player's waiting reaches this hook through the fake host. It runs the real event queue,
    // so the dialog is used while its own click handler is still on the stack.
    host.onEvents = [&waits] {
        ++waits;
        QCoreApplication::processEvents();
    };
    FakeClock clock;
    VoicePlayer player(library, host, clock);
    auto dialog = showDialog(&player);
    QVERIFY(dialog);

    // Queued before the click, so they can only be handled while the clip plays.
    QCoreApplication::postEvent(dialog->HScroll1[1],
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier));
    QCheckBox *chime = dialog->Check2;
    QPushButton *close = dialog->cmdOK;
    // Queued calls join the same queue as the key press and are handled in the order they were
    // posted: the minute first, then the chime, and the close last.
    QMetaObject::invokeMethod(
        chime, [chime] { chime->click(); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        close, [close] { close->click(); }, Qt::QueuedConnection);
    // Does not return until the clip has ended, so everything queued above has been handled by the
    // next line.
    dialog->Command1->click();

    QVERIFY(waits > 1);
    QCOMPARE(clockState().AlarmMinute, 7);
    QCOMPARE(clockState().ChimeEnabled, 1);
    // Closing only hides the dialog; the unique_ptr still owns it, so the handler that is playing
    // the clip returns into a living object.
    QVERIFY(!dialog->isVisible()); // closed before the clip ended
    QCOMPARE(library.clipsPlayed(), QStringList{QStringLiteral("MIPO01")});
    QVERIFY(library.live.empty()); // and the clip still played to its end
    QCOMPARE(library.openCount, 0);
}

void Form4Test::previewWithoutAVoiceDoesNothing()
{
    setState({1, 2, 3, 1, 1, 2});
    auto dialog = showDialog(nullptr);
    QVERIFY(dialog);
    QTest::mouseClick(dialog->Command1, Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    QCOMPARE(stateNow(), (Alarm{1, 2, 3, 1, 1, 2}));
}

void Form4Test::focusOnCloseAtEveryActivation()
{
    auto dialog = showDialog();
    QVERIFY(dialog);
    QCOMPARE(QApplication::focusWidget(), dialog->cmdOK);

    // The casts give the list a single element type, without which the loop could not deduce it.
    for (QWidget *elsewhere :
         {static_cast<QWidget *>(dialog->HScroll1[2]), static_cast<QWidget *>(dialog->Option1[0]),
          static_cast<QWidget *>(dialog->Command1)}) {
        elsewhere->setFocus(Qt::OtherFocusReason);
        // Makes sure the focus really left the close button, or the check after the activation
        // would prove nothing.
        QCOMPARE(QApplication::focusWidget(), elsewhere);

        QWidget other;
        other.setWindowTitle(QStringLiteral("another program"));
        other.show();
        other.activateWindow();
        // Waits until the other window is active. Without that the dialog might never lose the
        // activation, and activating it again would not be an event at all.
        QVERIFY(QTest::qWaitForWindowActive(&other));
        other.close();

        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QCOMPARE(QApplication::focusWidget(), dialog->cmdOK);
    }
}

void Form4Test::tabOrder_data()
{
    QTest::addColumn<int>("voice");
    QTest::addColumn<QStringList>("forward");

    // The stops after HScroll1_0, where the test begins. Of the three options only the chosen one
    // is a stop, so the row's voice decides the sixth name, and the eighth Tab leads back to the
    // start.
    const QStringList before{"HScroll1_1", "HScroll1_2", "Check1", "Check2", "cmdOK"};
    QTest::newRow("first voice") << 0
                                 << before + QStringList{"Option1_0", "Command1", "HScroll1_0"};
    QTest::newRow("second voice") << 1
                                  << before + QStringList{"Option1_1", "Command1", "HScroll1_0"};
    QTest::newRow("random voice") << 2
                                  << before + QStringList{"Option1_2", "Command1", "HScroll1_0"};
}

void Form4Test::tabOrder()
{
    QFETCH(int, voice);
    QFETCH(QStringList, forward);
    setState({0, 0, 0, 0, 0, voice});

    auto dialog = showDialog();
    QVERIFY(dialog);
    dialog->HScroll1[0]->setFocus(Qt::OtherFocusReason);

    QStringList visited;
    for (qsizetype i = 0; i < forward.size(); ++i) {
        // Each key goes to whichever widget has the focus at that moment, as a real key press
        // would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, forward);

    QStringList backward;
    for (qsizetype i = 0; i < forward.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        backward << QApplication::focusWidget()->objectName();
    }
    QStringList expected = forward;
    // Going back visits the same stops the other way round from HScroll1_0. Reversed, the list
    // begins with that very name, so it is moved from the front to the end: Command1 comes first
    // and HScroll1_0 last.
    std::reverse(expected.begin(), expected.end());
    expected.removeFirst();
    expected << QStringLiteral("HScroll1_0");
    QCOMPARE(backward, expected);
    QCOMPARE(clockState().VoiceIndex, voice); // passing through the group selects nothing new
}

// Qt makes a push button in a dialog autoDefault unless told otherwise, and Enter in another
// control then presses it. Both properties must be off, because an autoDefault button can become
// the default one again.
void Form4Test::noDefaultButton()
{
    auto dialog = showDialog();
    QVERIFY(dialog);
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
        QVERIFY2(!button->autoDefault(), qPrintable(button->objectName()));
    }
}

void Form4Test::escapeDoesNotClose_data()
{
    QTest::addColumn<QString>("focus");

    QTest::newRow("on 閉じる") << "cmdOK";
    QTest::newRow("on the hour") << "HScroll1_0";
    QTest::newRow("on the alarm check box") << "Check1";
    QTest::newRow("on an option") << "Option1_0";
    QTest::newRow("on the preview") << "Command1";
}

// QDialog by itself rejects on Escape. The key is tried on several kinds of control, since each
// sees it first and may pass it on to the dialog.
void Form4Test::escapeDoesNotClose()
{
    QFETCH(QString, focus);
    setState({4, 5, 6, 1, 0, 0});
    auto dialog = showDialog();
    QVERIFY(dialog);
    auto *target = dialog->findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus(Qt::OtherFocusReason);
    bool finished = false;
    connect(dialog.get(), &QDialog::finished, this, [&finished] { finished = true; });

    QTest::keyClick(target, Qt::Key_Escape);
    // Lets anything the key may have queued take effect before the checks.
    QCoreApplication::processEvents();

    QVERIFY(dialog->isVisible());
    // Looked at besides the visibility, so that a dialog that reported its end and yet stayed open
    // would fail too.
    QVERIFY(!finished);
    QCOMPARE(stateNow(), (Alarm{4, 5, 6, 1, 0, 0}));
}

void Form4Test::enterPressesOnlyTheFocusedButton()
{
    FakeSoundLibrary library;
    FakeWindows host;
    FakeClock clock;
    VoicePlayer player(library, host, clock);
    auto dialog = showDialog(&player);
    QVERIFY(dialog);

    for (QWidget *w :
         {static_cast<QWidget *>(dialog->HScroll1[0]), static_cast<QWidget *>(dialog->Check1),
          static_cast<QWidget *>(dialog->Option1[0])}) {
        w->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(w, Qt::Key_Return);
        QVERIFY2(dialog->isVisible(), qPrintable(w->objectName()));
    }
    // No clip was even created, so Return in the other controls did not reach the preview button;
    // nor did it tick the check box it was pressed in.
    QVERIFY(library.created.isEmpty());
    QCOMPARE(clockState().AlarmEnabled, 0);

    dialog->Command1->setFocus(Qt::OtherFocusReason);
    // Return is the main key and Enter the one on the keypad. The test uses one for each button.
    QTest::keyClick(dialog->Command1, Qt::Key_Return);
    QCOMPARE(library.created.size(), 1);
    QVERIFY(dialog->isVisible());

    dialog->cmdOK->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(dialog->cmdOK, Qt::Key_Enter);
    QVERIFY(!dialog->isVisible());
}

void Form4Test::closeButtonAndCloseBoxClose_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("閉じる") << false;
    QTest::newRow("close box") << true;
}

// Both ways must end the dialog as QDialog does, with the finished signal, and not just hide it.
void Form4Test::closeButtonAndCloseBoxClose()
{
    QFETCH(bool, closeBox);
    auto dialog = showDialog();
    QVERIFY(dialog);
    bool finished = false;
    connect(dialog.get(), &QDialog::finished, this, [&finished] { finished = true; });

    // close() sends the same close event as the box in the window frame, and returns true only if
    // the dialog accepted it.
    if (closeBox)
        QVERIFY(dialog->close());
    else
        QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);

    QVERIFY(finished);
    QVERIFY(!dialog->isVisible());
}

void Form4Test::closingSavesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Anything saved under a relative path would land in this empty directory. cleanup() changes
    // back to the old one.
    QVERIFY(QDir::setCurrent(dir.path()));
    setState({7, 5, 0, 0, 0, 0});

    auto dialog = showDialog();
    QVERIFY(dialog);
    dialog->HScroll1[0]->setValue(8);
    QTest::mouseClick(dialog->Check1, Qt::LeftButton);
    QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
    // Destroys the dialog before the checks, so a file written by its destructor would be found as
    // well.
    dialog.reset();

    // The changes stay in the shared state, with the hour at 8 and the alarm on, while the
    // directory stays empty: closing neither undoes them nor writes them out.
    QCOMPARE(stateNow(), (Alarm{8, 5, 0, 1, 0, 0}));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void Form4Test::closingNeverEndsTheProgram()
{
    // The type is named because it cannot be deduced from lambdas that still have to become
    // std::function. The helper builds a fresh dialog for each way: the close button, then the
    // close box.
    DialogChecks::closingNeverEndsTheProgram<Form4>(
        this, [this] { return showDialog(); },
        {[](Form4 &dialog) { dialog.cmdOK->click(); }, [](Form4 &dialog) { dialog.close(); }});
}

void Form4Test::closingHandsTheActivationBack()
{
    // The dialog is closed with a real click on its button, after which the window that was active
    // before must be active again.
    DialogChecks::closingHandsTheActivationBack<Form4>(
        [this] { return showDialog(); },
        [](Form4 &dialog) { QTest::mouseClick(dialog.cmdOK, Qt::LeftButton); });
}

// Creates the QApplication that the widgets need and runs the slots of the class. The include
// below brings in the meta-object code, which has to be compiled here because the class is
// declared in a source file.
QTEST_MAIN(Form4Test)
#include "tst_form4.moc"
