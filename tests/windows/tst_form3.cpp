// SPDX-License-Identifier: MIT
// The character window on its own: its border, every control in its place with its font and
// colours, the pictures, the mouse on each control, the Stop button and a close request.
#include "WindowChecks.h"
#include "core/Colours.h"
#include "windows/Form3.h"
#include "windows/WindowMetrics.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <memory>

namespace {

QRect twips(double left, double top, double width, double height)
{
    return {WindowMetrics::pointFromTwips(left, top), WindowMetrics::sizeFromTwips(width, height)};
}

// The control that a name in the tables stands for.
QWidget *control(Form3 &form, const QString &name)
{
    if (name == QLatin1String("Form3"))
        return &form;
    auto *widget = form.findChild<QWidget *>(name);
    Q_ASSERT(widget);
    return widget;
}

// The share of the region's pixels in the image that are of the colour.
double shareOf(const QImage &image, const QRegion &region, const QColor &colour)
{
    int total = 0;
    int matching = 0;
    for (const QRect &rect : region) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                ++total;
                matching += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
            }
        }
    }
    return total == 0 ? 0.0 : double(matching) / total;
}

// Counts the paint events a control receives.
class PaintCounter : public QObject
{
public:
    PaintCounter(QWidget *watched, QObject *parent) : QObject(parent)
    {
        watched->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class Form3Test : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void window();
    void pictures_data();
    void pictures();
    void labels_data();
    void labels();
    void labelSizeFollowsItsText();
    void stopButton();
    void rightButtonOpensTheMenu_data();
    void rightButtonOpensTheMenu();
    void doubleClickSwitches_data();
    void doubleClickSwitches();
    void stopButtonAnswersOnlyItsClick();
    void ringingOperations();
    void flashLeavesTheStopButtonAlone();
    void stopButtonLetsTheFocusGo_data();
    void stopButtonLetsTheFocusGo();
    void closeRequestIsNeverRefused();
    void activationOnlyWhileShown();

private:
    Form3 &shown();
    std::unique_ptr<Form3> m_form;
};

void Form3Test::init()
{
    QCOMPARE(WindowMetrics::twipsPerPixel(), 15.0);
}

void Form3Test::cleanup()
{
    m_form.reset();
}

Form3 &Form3Test::shown()
{
    m_form = std::make_unique<Form3>();
    m_form->move(200, 100);
    m_form->show();
    QCoreApplication::processEvents();
    return *m_form;
}

void Form3Test::window()
{
    Form3 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("ミポちゃんCLOCK"));
    QCOMPARE(form.windowType(), Qt::Window);
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::FramelessWindowHint));
    QCOMPARE(form.size(), QSize(321, 122));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QCOMPARE(WindowMetrics::backColor(&form), Colours::Pink);
    QVERIFY(form.autoFillBackground());
    const QList<QSize> iconSizes = form.windowIcon().availableSizes();
    QVERIFY(iconSizes.contains(QSize(32, 32)));
}

void Form3Test::pictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("resource");
    QTest::newRow("Picture1, the photograph")
        << "Picture1" << twips(120, 120, 1575, 1575) << ":/images/mascot.png";
    QTest::newRow("Picture2(0), the unlit bulb")
        << "Picture2_0" << twips(3240, 1320, 480, 480) << ":/images/bulb_off.png";
    QTest::newRow("Picture2(1), the lit bulb, at the same place")
        << "Picture2_1" << twips(3240, 1320, 480, 480) << ":/images/bulb_on.png";
    QTest::newRow("Picture2(2), the alarm clock")
        << "Picture2_2" << twips(3960, 1320, 480, 480) << ":/images/alarmclock.png";
}

void Form3Test::pictures()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, resource);
    Form3 form;
    auto *picture = form.findChild<QLabel *>(name);
    QVERIFY(picture);
    QCOMPARE(picture->geometry(), place);
    QCOMPARE(picture->frameShape(), QFrame::NoFrame);
    const QImage drawn(resource);
    QVERIFY(!drawn.isNull());
    // The drawn picture itself, pixel for pixel, at 96 DPI.
    QCOMPARE(picture->pixmap().toImage(), QPixmap(resource).toImage());
    if (name.startsWith(QLatin1String("Picture2"))) {
        // Icons: transparent round the drawing, over the pink of their own background.
        QPoint clear(-1, -1);
        for (int y = 0; y < drawn.height() && clear.x() < 0; ++y) {
            for (int x = 0; x < drawn.width() && clear.x() < 0; ++x) {
                if (drawn.pixelColor(x, y).alpha() == 0)
                    clear = QPoint(x, y);
            }
        }
        QVERIFY(clear.x() >= 0);
        QCOMPARE(WindowMetrics::backColor(picture), Colours::Pink);
        const QImage onScreen = picture->grab().toImage();
        QCOMPARE(onScreen.pixelColor(clear), WindowMetrics::fromBgr(Colours::Pink));
    } else {
        // The photograph's own edge is the window's pink.
        QCOMPARE(drawn.pixelColor(0, 0), WindowMetrics::fromBgr(Colours::Pink));
        QCOMPARE(drawn.pixelColor(104, 0), WindowMetrics::fromBgr(Colours::Pink));
    }
}

void Form3Test::labels_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<double>("points");
    QTest::addColumn<uint>("back");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");
    QTest::newRow("Label1(0), the date")
        << 0 << WindowMetrics::pointFromTwips(1800, 120) << 21.75 << uint(Colours::Green)
        << "12/31(水)" << WindowMetrics::sizeFromTwips(2010, 435);
    QTest::newRow("Label1(1), the time")
        << 1 << WindowMetrics::pointFromTwips(1800, 600) << 36.0 << uint(Colours::Green)
        << "00:00:00" << WindowMetrics::sizeFromTwips(2880, 720);
    QTest::newRow("Label1(2), the alarm time")
        << 2 << WindowMetrics::pointFromTwips(2160, 1440) << 12.0 << uint(Colours::Pink)
        << "00:00:00" << WindowMetrics::sizeFromTwips(960, 240);
}

void Form3Test::labels()
{
    QFETCH(int, index);
    QFETCH(QPoint, place);
    QFETCH(double, points);
    QFETCH(uint, back);
    QFETCH(QString, text);
    QFETCH(QSize, size);
    Form3 form;
    QLabel *label = form.Label1[index];
    QCOMPARE(label->objectName(), QStringLiteral("Label1_%1").arg(index));
    QCOMPARE(label->pos(), place);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->size(), label->sizeHint());
    QCOMPARE(label->font().pointSizeF(), points);
    QCOMPARE(label->font().weight(), QFont::Normal);
    QCOMPARE(label->font().families(), WindowMetrics::installedGothicFamilies());
    // The family the system found is one of the Japanese gothics asked for.
    QVERIFY2(WindowMetrics::gothicFamilies().contains(QFontInfo(label->font()).family()),
             qPrintable(QFontInfo(label->font()).family()));
    QCOMPARE(WindowMetrics::backColor(label), uint32_t(back));
    // The label paints its background around the text.
    QVERIFY(shareOf(label->grab().toImage(), label->rect(), WindowMetrics::fromBgr(back)) > 0.5);
    QCOMPARE(label->palette().color(QPalette::WindowText),
             label->palette().color(QPalette::ButtonText));
    // The height is the font's em: 29, 48 and 16 pixels at 96 DPI.
    QCOMPARE(label->height(), qRound(points * 96 / 72));
    // The size the layout gives the text when loaded, to the pixel.
    QVERIFY2(qAbs(label->width() - size.width()) <= 1 && label->height() == size.height(),
             qPrintable(QStringLiteral("%1x%2").arg(label->width()).arg(label->height())));
}

void Form3Test::labelSizeFollowsItsText()
{
    Form3 form;
    QLabel *date = form.Label1[0];
    const int before = date->width();
    form.setLabelText(0, QStringLiteral("12/18(金) "));
    QCOMPARE(date->text(), QStringLiteral("12/18(金) "));
    QCOMPARE(date->size(), date->sizeHint());
    QVERIFY(date->width() > before);
    // A half-width space more: 15 pixels at the date's 29-pixel em, as the layout counts them.
    QCOMPARE(date->width() - before, 15);
    QCOMPARE(date->pos(), WindowMetrics::pointFromTwips(1800, 120));
}

void Form3Test::stopButton()
{
    Form3 form;
    QPushButton *stop = form.Command1;
    QCOMPARE(stop->text(), QStringLiteral("止める"));
    QCOMPARE(stop->geometry(), twips(3960, 120, 735, 375));
    QVERIFY(stop->isHidden());
    QCOMPARE(stop->font(), form.font());
    QCOMPARE(stop->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(stop->cursor().hotSpot(), QPoint(11, 1));
    QCOMPARE(stop->cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
             QImage(QStringLiteral(":/images/hand.png")).convertToFormat(QImage::Format_ARGB32));
}

void Form3Test::rightButtonOpensTheMenu_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("at");
    for (const auto &[name, at] : {std::pair<const char *, QPoint>{"Form3", {300, 20}},
                                   {"Picture1", {50, 50}},
                                   {"Label1_0", {5, 5}},
                                   {"Label1_1", {5, 5}},
                                   {"Label1_2", {5, 5}},
                                   {"Picture2_1", {16, 16}},
                                   {"Picture2_2", {16, 16}}})
        QTest::newRow(name) << QString::fromLatin1(name) << at;
}

void Form3Test::rightButtonOpensTheMenu()
{
    QFETCH(QString, name);
    QFETCH(QPoint, at);
    Form3 &form = shown();
    form.Picture2[0]->hide(); // as with the alarm on: the lit bulb is the one at that place
    QWidget *target = control(form, name);
    const QPoint inWindow = target->mapTo(&form, at);
    QCOMPARE(form.childAt(inWindow) ? form.childAt(inWindow) : &form, target);
    QSignalSpy popup(&form, &Form3::popupRequested);
    QSignalSpy doubleClicked(&form, &Form3::doubleClicked);

    QTest::mousePress(form.windowHandle(), Qt::LeftButton, {}, inWindow);
    QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, {}, inWindow);
    QTest::mousePress(form.windowHandle(), Qt::MiddleButton, {}, inWindow);
    QTest::mouseRelease(form.windowHandle(), Qt::MiddleButton, {}, inWindow);
    QCOMPARE(popup.count(), 0);
    QTest::mousePress(form.windowHandle(), Qt::RightButton, {}, inWindow);
    QCOMPARE(popup.count(), 1);
    QTest::mouseRelease(form.windowHandle(), Qt::RightButton, {}, inWindow);
    QCOMPARE(popup.count(), 1);
    QCOMPARE(doubleClicked.count(), 0);
}

void Form3Test::doubleClickSwitches_data()
{
    rightButtonOpensTheMenu_data();
    QTest::newRow("Picture2_0") << "Picture2_0" << QPoint(16, 16);
}

void Form3Test::doubleClickSwitches()
{
    QFETCH(QString, name);
    QFETCH(QPoint, at);
    Form3 &form = shown();
    if (name == QLatin1String("Picture2_0"))
        form.Picture2[1]->hide();
    else
        form.Picture2[0]->hide();
    QWidget *target = control(form, name);
    const QPoint inWindow = target->mapTo(&form, at);
    QCOMPARE(form.childAt(inWindow) ? form.childAt(inWindow) : &form, target);
    QSignalSpy popup(&form, &Form3::popupRequested);
    QSignalSpy doubleClicked(&form, &Form3::doubleClicked);

    QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {}, inWindow);
    QCOMPARE(doubleClicked.count(), 1);
    QCOMPARE(popup.count(), 0);
    // The right button's second press is a press, and opens the menu again.
    QTest::mouseDClick(form.windowHandle(), Qt::RightButton, {}, inWindow);
    QCOMPARE(doubleClicked.count(), 1);
    QCOMPARE(popup.count(), 2);
}

void Form3Test::stopButtonAnswersOnlyItsClick()
{
    Form3 &form = shown();
    form.ShowStopButton();
    QSignalSpy popup(&form, &Form3::popupRequested);
    QSignalSpy doubleClicked(&form, &Form3::doubleClicked);
    QSignalSpy stopped(&form, &Form3::stopClicked);
    const QPoint onStop = form.Command1->geometry().center();

    QTest::mousePress(form.windowHandle(), Qt::RightButton, {}, onStop);
    QTest::mouseRelease(form.windowHandle(), Qt::RightButton, {}, onStop);
    QTest::mouseDClick(form.windowHandle(), Qt::RightButton, {}, onStop);
    QCOMPARE(popup.count(), 0);
    QCOMPARE(stopped.count(), 0);
    QVERIFY(form.Command1->isVisible());

    QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {}, onStop);
    QCOMPARE(doubleClicked.count(), 0);
    // Its Click hides it at once.
    QCOMPARE(stopped.count(), 1);
    QVERIFY(form.Command1->isHidden());
}

void Form3Test::ringingOperations()
{
    Form3 &form = shown();
    form.SetDateTimeBackColor(Colours::Orange);
    QCOMPARE(WindowMetrics::backColor(form.Label1[0]), Colours::Orange);
    QCOMPARE(WindowMetrics::backColor(form.Label1[1]), Colours::Orange);
    QCOMPARE(WindowMetrics::backColor(form.Label1[2]), Colours::Pink);
    form.SetDateTimeBackColor(Colours::Cyan);
    QCOMPARE(WindowMetrics::backColor(form.Label1[0]), Colours::Cyan);

    form.ShowStopButton();
    QVERIFY(form.Command1->isVisible());
    form.FocusStopButton();
    QCOMPARE(form.focusWidget(), form.Command1);

    // A minimised window is brought back for the focus.
    form.setWindowState(form.windowState() | Qt::WindowMinimized);
    QVERIFY(form.isMinimized());
    form.FocusStopButton();
    QVERIFY(!form.isMinimized());
    QVERIFY(form.isVisible());
    QCOMPARE(form.focusWidget(), form.Command1);
}

void Form3Test::flashLeavesTheStopButtonAlone()
{
    Form3 &form = shown();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The date as the clock writes it, its space after the weekday included.
    form.setLabelText(0, QStringLiteral("12/18(金) "));
    form.ShowStopButton();
    QCoreApplication::processEvents();
    QLabel *date = form.Label1[0];
    QLabel *time = form.Label1[1];
    // The button lies over the end of the date.
    QVERIFY(form.Command1->geometry().intersects(date->geometry()));
    const QRegion shown =
        QRegion(date->geometry()) - form.Command1->geometry() + QRegion(time->geometry());

    const QImage onShow = form.grab(form.Command1->geometry()).toImage();
    auto *button = new PaintCounter(form.Command1, &form);
    auto *dateLabel = new PaintCounter(date, &form);
    auto *timeLabel = new PaintCounter(time, &form);
    const uint32_t flashes[] = {Colours::Orange, Colours::Cyan, Colours::Orange, Colours::Cyan};
    for (const uint32_t bgr : flashes) {
        const int datePaints = dateLabel->count;
        const int timePaints = timeLabel->count;
        form.SetDateTimeBackColor(bgr);
        // The time is on the screen before the call returns.
        QVERIFY(timeLabel->count > timePaints);
        QCoreApplication::processEvents();
        QVERIFY(dateLabel->count > datePaints);
        QCOMPARE(button->count, 0);
        QCOMPARE(WindowMetrics::backColor(date), bgr);
        QCOMPARE(WindowMetrics::backColor(time), bgr);
        // The labels show the colour around their text.
        const QImage window = form.grab().toImage();
        QVERIFY(shareOf(window, shown, WindowMetrics::fromBgr(bgr)) > 0.5);
        // Nothing of the button, its rounded corners included, shows the flash: what the screen
        // keeps of it stays right.
        QCOMPARE(window.copy(form.Command1->geometry()), onShow);
        // The grab painted everything once more.
        button->count = 0;
    }
}

void Form3Test::stopButtonLetsTheFocusGo_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Stop clicked with the mouse") << "click";
    QTest::newRow("Stop pressed with the space bar") << "space";
    QTest::newRow("the button disabled while it has the focus") << "disable";
    QTest::newRow("the button hidden while it has the focus") << "hide";
}

void Form3Test::stopButtonLetsTheFocusGo()
{
    QFETCH(QString, how);
    Form3 &form = shown();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QPushButton *stop = form.Command1;
    form.ShowStopButton();
    form.FocusStopButton();
    QTRY_COMPARE(QApplication::focusWidget(), stop);
    QSignalSpy stopped(&form, &Form3::stopClicked);
    QSignalSpy menu(&form, &Form3::keyboardMenuRequested);

    if (how == QLatin1String("click")) {
        QTest::mouseClick(stop, Qt::LeftButton);
    } else if (how == QLatin1String("space")) {
        QTest::keyClick(form.windowHandle(), Qt::Key_Space);
    } else if (how == QLatin1String("disable")) {
        stop->setEnabled(false);
    } else {
        stop->hide();
    }
    const int clicks = how == QLatin1String("click") || how == QLatin1String("space") ? 1 : 0;
    QCOMPARE(stopped.count(), clicks);
    QCOMPARE(stop->isHidden(), how != QLatin1String("disable"));

    // The window itself has the focus now, not the button that can take no press.
    QVERIFY(!stop->hasFocus());
    QCOMPARE(QApplication::focusWidget(), &form);
    QCOMPARE(form.focusWidget(), &form);

    // The space bar and Enter press nothing; the Menu key still reaches the window.
    QTest::keyClick(form.windowHandle(), Qt::Key_Space);
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    QCOMPARE(stopped.count(), clicks);
    QTest::keyClick(form.windowHandle(), Qt::Key_Menu);
    QCOMPARE(menu.count(), 1);

    // Nor does the focus come back to the button when it is handed to it while hidden or
    // disabled, or when the window is activated again (as after a popup menu has closed).
    stop->setFocus(Qt::OtherFocusReason);
    QVERIFY(!stop->hasFocus());
    QFocusEvent focusIn(QEvent::FocusIn, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(stop, &focusIn);
    QCOMPARE(QApplication::focusWidget(), &form);
    QTest::keyClick(form.windowHandle(), Qt::Key_Space);
    QCOMPARE(stopped.count(), clicks);

    // Shown and enabled again, the next ringing second gives it the focus, and the space bar
    // presses it.
    stop->setEnabled(true);
    form.ShowStopButton();
    form.FocusStopButton();
    QTRY_COMPARE(QApplication::focusWidget(), stop);
    QTest::keyClick(form.windowHandle(), Qt::Key_Space);
    QCOMPARE(stopped.count(), clicks + 1);
    QVERIFY(stop->isHidden());
    QCOMPARE(QApplication::focusWidget(), &form);
}

void Form3Test::closeRequestIsNeverRefused()
{
    Form3 &form = shown();
    QSignalSpy closeRequested(&form, &Form3::closeRequested);
    form.close();
    QCOMPARE(closeRequested.count(), 1);
}

void Form3Test::activationOnlyWhileShown()
{
    WindowChecks::activationOnlyWhileShown<Form3>();
}

QTEST_MAIN(Form3Test)
#include "tst_form3.moc"
