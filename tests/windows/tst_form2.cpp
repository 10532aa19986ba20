// SPDX-License-Identifier: MIT
// The compact bar on its own: its layout, its frame, the drag with the left button, the right
// and middle buttons, the double-click and a close request.
#include "WindowChecks.h"
#include "core/Colours.h"
#include "windows/Form2.h"
#include "windows/WindowMetrics.h"

#include <QFontInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <memory>

namespace {

// Records every place the window is moved to, in order.
class MoveRecorder : public QObject
{
public:
    explicit MoveRecorder(QWidget *window) : QObject(window) { window->installEventFilter(this); }
    QList<QPoint> moves;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Move)
            moves << static_cast<QWidget *>(watched)->pos();
        return QObject::eventFilter(watched, event);
    }
};

QPoint labelPoint(const Form2 &form, const QPoint &inLabel)
{
    return form.Label1->mapTo(&form, inLabel);
}

} // namespace

class Form2Test : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void window();
    void label();
    void frameIsOnePixelRoundTheBar();
    void drag_data();
    void drag();
    void dragWithThePointerOutsideTheBar();
    void otherButtons_data();
    void otherButtons();
    void doubleClickSwitchesWithoutMoving_data();
    void doubleClickSwitchesWithoutMoving();
    void closeRequest();
    void activationOnlyWhileShown();

private:
    std::unique_ptr<Form2> showForm(const QPoint &at);
    std::unique_ptr<Form2> m_form;
};

void Form2Test::init()
{
    QCOMPARE(WindowMetrics::twipsPerPixel(), 15.0);
}

void Form2Test::cleanup()
{
    m_form.reset();
}

std::unique_ptr<Form2> Form2Test::showForm(const QPoint &at)
{
    auto form = std::make_unique<Form2>();
    form->move(at);
    form->show();
    QCoreApplication::processEvents();
    return form;
}

void Form2Test::window()
{
    Form2 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Form2"));
    QVERIFY(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(form.windowType(), Qt::Tool);
    QCOMPARE(form.size(), QSize(161, 17));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(!form.windowIcon().isNull());
    QVERIFY(form.windowIcon().availableSizes().contains(QSize(32, 32)));
    QCOMPARE(WindowMetrics::backColor(&form), Colours::Green);
    QCOMPARE(form.Dragging, int16_t(0));
    QCOMPARE(form.DragStartX, 0.0f);
    QCOMPARE(form.DragStartY, 0.0f);
    QCOMPARE(form.Shape1->geometry(), QRect(0, 0, 161, 17));
    QVERIFY(form.Shape1->testAttribute(Qt::WA_TransparentForMouseEvents));
}

void Form2Test::label()
{
    Form2 form;
    QLabel *label = form.Label1;
    QCOMPARE(label->text(), QStringLiteral("12/31(水) 00:00:00"));
    QCOMPARE(label->pos(), QPoint(8, 0));
    QCOMPARE(label->size(), label->sizeHint());
    // As tall as the font's em, 225 twips, and as wide as the layout's 2145 twips (143 pixels)
    // to the pixel: the text stands 8 pixels from each end of the bar's frame.
    QCOMPARE(label->height(), 15);
    QVERIFY2(qAbs(label->width() - 143) <= 1, qPrintable(QString::number(label->width())));
    QCOMPARE(label->font().pointSizeF(), 11.25);
    QCOMPARE(label->font().weight(), QFont::Normal);
    QCOMPARE(label->font().families(), WindowMetrics::installedGothicFamilies());
    QVERIFY(WindowMetrics::gothicFamilies().contains(QFontInfo(label->font()).family()));
    QVERIFY(label->autoFillBackground());
    QCOMPARE(WindowMetrics::backColor(label), Colours::Cyan);
    QCOMPARE(label->palette().color(QPalette::WindowText),
             label->palette().color(QPalette::ButtonText));
}

void Form2Test::frameIsOnePixelRoundTheBar()
{
    Form2 form;
    WindowMetrics::setBackColor(form.Label1, Colours::Green);
    const QImage image = form.grab().toImage();
    const QColor black(Qt::black);
    for (const QPoint &edge : {QPoint(0, 0), QPoint(80, 0), QPoint(160, 0), QPoint(0, 8),
                               QPoint(160, 8), QPoint(0, 16), QPoint(80, 16), QPoint(160, 16)})
        QCOMPARE(image.pixelColor(edge), black);
    // Inside the frame the bar shows through, on the label and beside it.
    const QColor green = WindowMetrics::fromBgr(Colours::Green);
    QCOMPARE(image.pixelColor(1, 1), green);
    QCOMPARE(image.pixelColor(4, 8), green);
    QCOMPARE(image.pixelColor(159, 15), green);
}

void Form2Test::drag_data()
{
    QTest::addColumn<bool>("onLabel");
    QTest::addColumn<QPoint>("press");
    QTest::newRow("on the label") << true << QPoint(10, 5);
    QTest::newRow("on the bar beside the label") << false << QPoint(3, 9);
}

void Form2Test::drag()
{
    QFETCH(bool, onLabel);
    QFETCH(QPoint, press);
    m_form = showForm(QPoint(100, 60));
    Form2 &form = *m_form;
    QSignalSpy ended(&form, &Form2::dragEnded);
    auto *moves = new MoveRecorder(&form);
    QWindow *window = form.windowHandle();
    const QPoint start = onLabel ? labelPoint(form, press) : press;
    QCOMPARE(form.childAt(start) == form.Label1, onLabel);

    QTest::mousePress(window, Qt::LeftButton, {}, start);
    QCOMPARE(form.Dragging, int16_t(1));
    // The start is the pointer relative to the pressed control, in twips.
    QCOMPARE(form.DragStartX, float(press.x() * 15));
    QCOMPARE(form.DragStartY, float(press.y() * 15));

    // 300 twips right and 150 down, in ten steps, the pointer relative to the window as it
    // stood at the press; the window follows each step, Left first, then Top.
    for (int step = 1; step <= 10; ++step) {
        moves->moves.clear();
        const QPoint onScreen = QPoint(100, 60) + start + QPoint(2 * step, step);
        QTest::mouseMove(window, onScreen - form.pos());
        QCoreApplication::processEvents();
        const QPoint expected(100 + 2 * step, 60 + step);
        QCOMPARE(form.pos(), expected);
        QCOMPARE(moves->moves, QList<QPoint>({QPoint(expected.x(), expected.y() - 1), expected}));
        QCOMPARE(ended.count(), 0);
    }
    QCOMPARE(form.Left(), 100 * 15.0 + 300);
    QCOMPARE(form.Top(), 60 * 15.0 + 150);

    QTest::mouseRelease(window, Qt::LeftButton, {}, start);
    QCOMPARE(form.pos(), QPoint(120, 70));
    QCOMPARE(ended.count(), 1);
    QCOMPARE(form.Dragging, int16_t(0));
    // The start stays as it was until the next press.
    QCOMPARE(form.DragStartX, float(press.x() * 15));
}

void Form2Test::dragWithThePointerOutsideTheBar()
{
    m_form = showForm(QPoint(100, 60));
    Form2 &form = *m_form;
    QWindow *window = form.windowHandle();
    const QPoint start = labelPoint(form, QPoint(20, 4));
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    // One jump far below and to the left of the bar: the label keeps the pointer.
    QTest::mouseMove(window, start + QPoint(-90, 300));
    QCOMPARE(form.pos(), QPoint(10, 360));
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(-10, 0));
    QCOMPARE(form.pos(), QPoint(0, 360));
    QCOMPARE(form.Dragging, int16_t(0));
}

void Form2Test::otherButtons_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("menus");
    QTest::newRow("right: the menu, no drag") << Qt::RightButton << 1;
    QTest::newRow("middle: nothing at all") << Qt::MiddleButton << 0;
}

void Form2Test::otherButtons()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, menus);
    m_form = showForm(QPoint(100, 60));
    Form2 &form = *m_form;
    QSignalSpy popup(&form, &Form2::popupRequested);
    QSignalSpy ended(&form, &Form2::dragEnded);
    QWindow *window = form.windowHandle();
    const QPoint start = labelPoint(form, QPoint(10, 5));

    QTest::mousePress(window, button, {}, start);
    QCOMPARE(popup.count(), menus);
    QCOMPARE(form.Dragging, int16_t(0));
    QCOMPARE(form.DragStartX, 0.0f);
    QTest::mouseMove(window, start + QPoint(30, 20));
    QTest::mouseRelease(window, button, {}, start + QPoint(30, 20));
    QCOMPARE(form.pos(), QPoint(100, 60));
    QCOMPARE(ended.count(), 0);
}

void Form2Test::doubleClickSwitchesWithoutMoving_data()
{
    QTest::addColumn<bool>("onLabel");
    QTest::newRow("on the label") << true;
    QTest::newRow("on the bar") << false;
}

void Form2Test::doubleClickSwitchesWithoutMoving()
{
    QFETCH(bool, onLabel);
    m_form = showForm(QPoint(100, 60));
    Form2 &form = *m_form;
    QSignalSpy doubleClicked(&form, &Form2::doubleClicked);
    QSignalSpy ended(&form, &Form2::dragEnded);
    const QPoint at = onLabel ? labelPoint(form, QPoint(30, 7)) : QPoint(155, 8);
    // Press, release, double-click, release, as the system delivers it.
    QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {}, at);
    QCOMPARE(doubleClicked.count(), 1);
    // The first press and both releases ran the drag's steps, which moved nothing.
    QCOMPARE(ended.count(), 2);
    QCOMPARE(form.pos(), QPoint(100, 60));
}

void Form2Test::closeRequest()
{
    m_form = showForm(QPoint(100, 60));
    QSignalSpy closeRequested(m_form.get(), &Form2::closeRequested);
    QVERIFY(!m_form->close());
    QCOMPARE(closeRequested.count(), 1);
    QVERIFY(m_form->isVisible());
}

void Form2Test::activationOnlyWhileShown()
{
    WindowChecks::activationOnlyWhileShown<Form2>();
}

QTEST_MAIN(Form2Test)
#include "tst_form2.moc"
