// SPDX-License-Identifier: MIT
// SetWindowPos over Qt: always on top on and off through the native handle, the window keeping
// its native window, place and size, and the flags that move, size and show it.
#include "platform/windowpos/SetWindowPos.h"

#include <QTest>
#include <QWidget>
#include <QWindow>

namespace {

// Asking for winId() creates the native window when the widget has none yet, so this helper, and
// staysOnTop() through it, can be called before show().
WindowPos::HWND handleOf(QWidget &window)
{
    return static_cast<WindowPos::HWND>(window.winId());
}

bool staysOnTop(QWidget &window)
{
    return WindowPos::IsTopMost(handleOf(window));
}

// Qt's flag, which must never change: the X11 platform replaces the native window for it.
bool qtStaysOnTop(QWidget &window)
{
    // The flag is looked for both on the widget and on its QWindow, since either could carry it.
    // windowHandle() is null until the native window exists, so call this only after show() or
    // winId().
    return window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) ||
           window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
}

// With these flags the position and size arguments are ignored, so callers pass zeros for them.
constexpr uint32_t KeepPlaceAndShow =
    WindowPos::SWP_NOSIZE | WindowPos::SWP_NOMOVE | WindowPos::SWP_SHOWWINDOW;

} // namespace

class WindowPosTest : public QObject
{
    Q_OBJECT

private slots:
    void flagsAreThoseOfWindows();
    void topMostOnAndOff_data();
    void topMostOnAndOff();
    void showsAHiddenWindow();
    void otherInsertAfterLeavesTheStateAlone();
    void movesAndSizesWithoutTheNoFlags();
    void unknownHandle();
};

void WindowPosTest::flagsAreThoseOfWindows()
{
    QCOMPARE(WindowPos::HWND_TOPMOST, WindowPos::HWND(-1));
    QCOMPARE(WindowPos::HWND_NOTOPMOST, WindowPos::HWND(-2));
    // The three flags combine as 0x01 | 0x02 | 0x40 = 0x43.
    QCOMPARE(KeepPlaceAndShow, 0x43u);
}

void WindowPosTest::topMostOnAndOff_data()
{
    QTest::addColumn<Qt::WindowFlags>("flags");
    QTest::newRow("a framed window") << Qt::WindowFlags(
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QTest::newRow("a borderless tool window")
        << Qt::WindowFlags(Qt::Tool | Qt::FramelessWindowHint);
}

void WindowPosTest::topMostOnAndOff()
{
    QFETCH(Qt::WindowFlags, flags);
    QWidget window(nullptr, flags);
    window.setGeometry(120, 80, 200, 100);
    window.show();
    // Taken after show(), when the native window exists, so that a replaced window would show up
    // later as a different id.
    const WId native = window.winId();
    const QRect geometry = window.geometry();
    const Qt::WindowFlags before = window.windowFlags();

    // The zeros also serve as a check: if either "no" flag were disregarded, the window would
    // leave 120, 80 or lose its 200 by 100 size, and the geometry comparison would fail.
    QCOMPARE(WindowPos::SetWindowPos(handleOf(window), WindowPos::HWND_TOPMOST, 0, 0, 0, 0,
                                     KeepPlaceAndShow),
             1);
    QVERIFY(staysOnTop(window));
    QVERIFY(!qtStaysOnTop(window));
    QCOMPARE(window.winId(), native);
    QCOMPARE(window.geometry(), geometry);
    QCOMPARE(window.windowFlags(), before);

    // The same window is used again, so this call has a topmost state to clear.
    QCOMPARE(WindowPos::SetWindowPos(handleOf(window), WindowPos::HWND_NOTOPMOST, 0, 0, 0, 0,
                                     KeepPlaceAndShow),
             1);
    QVERIFY(!staysOnTop(window));
    QVERIFY(!qtStaysOnTop(window));
    QCOMPARE(window.windowFlags(), before);
    QCOMPARE(window.winId(), native);
    QCOMPARE(window.geometry(), geometry);
}

void WindowPosTest::showsAHiddenWindow()
{
    QWidget window;
    window.setGeometry(10, 20, 100, 50);
    // Creates the native window without showing it, so the call below gets a real handle to a
    // window that is still hidden.
    window.winId();
    QVERIFY(window.isHidden());
    WindowPos::SetWindowPos(handleOf(window), WindowPos::HWND_NOTOPMOST, 0, 0, 0, 0,
                            KeepPlaceAndShow);
    QVERIFY(window.isVisible());
    QCOMPARE(window.geometry(), QRect(10, 20, 100, 50));

    // Without SWP_SHOWWINDOW a hidden window stays hidden.
    window.hide();
    // The window was left not topmost by the first call, so the state found below can only come
    // from this one, made while it is hidden.
    WindowPos::SetWindowPos(handleOf(window), WindowPos::HWND_TOPMOST, 0, 0, 0, 0,
                            WindowPos::SWP_NOSIZE | WindowPos::SWP_NOMOVE);
    QVERIFY(window.isHidden());
    QVERIFY(staysOnTop(window));
}

void WindowPosTest::otherInsertAfterLeavesTheStateAlone()
{
    QWidget window;
    window.show();
    // The window is made topmost first, because only then would a wrongly cleared state be
    // noticed.
    WindowPos::SetWindowPos(handleOf(window), WindowPos::HWND_TOPMOST, 0, 0, 0, 0,
                            KeepPlaceAndShow);
    // HWND_TOP (0) changes the order, not the state.
    WindowPos::SetWindowPos(handleOf(window), WindowPos::HWND(0), 0, 0, 0, 0, KeepPlaceAndShow);
    QVERIFY(staysOnTop(window));
}

void WindowPosTest::movesAndSizesWithoutTheNoFlags()
{
    QWidget window;
    window.setGeometry(10, 20, 100, 50);
    window.show();
    // Only the size is kept here: the window moves to 30, 40 and the zero width and height are
    // ignored.
    WindowPos::SetWindowPos(handleOf(window), WindowPos::HWND_NOTOPMOST, 30, 40, 0, 0,
                            WindowPos::SWP_NOSIZE);
    QCOMPARE(window.pos(), QPoint(30, 40));
    QCOMPARE(window.size(), QSize(100, 50));
    // The reverse case: the size becomes 120 by 60, while the zero position is ignored and the
    // place from the previous call remains.
    WindowPos::SetWindowPos(handleOf(window), WindowPos::HWND_NOTOPMOST, 0, 0, 120, 60,
                            WindowPos::SWP_NOMOVE);
    QCOMPARE(window.pos(), QPoint(30, 40));
    QCOMPARE(window.size(), QSize(120, 60));
}

void WindowPosTest::unknownHandle()
{
    // A number that is expected to match no window of the test must give 0 rather than a success.
    QCOMPARE(WindowPos::SetWindowPos(WindowPos::HWND(0x7fff1234), WindowPos::HWND_TOPMOST, 0, 0, 0,
                                     0, KeepPlaceAndShow),
             0);
    QVERIFY(!WindowPos::IsTopMost(WindowPos::HWND(0x7fff1234)));
    QWidget parent;
    auto *child = new QWidget(&parent);
    // Gives the child a native handle of its own, so the refusal below concerns a handle that
    // exists, unlike the number above.
    child->winId();
    // A child is not a window of its own.
    QCOMPARE(WindowPos::SetWindowPos(static_cast<WindowPos::HWND>(child->winId()),
                                     WindowPos::HWND_TOPMOST, 0, 0, 0, 0, KeepPlaceAndShow),
             0);
}

QTEST_MAIN(WindowPosTest)
#include "tst_windowpos.moc"
