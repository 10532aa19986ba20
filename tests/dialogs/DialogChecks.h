// SPDX-License-Identifier: MIT
// What every one of the clock's dialogs must be: a fixed pink window, and one whose closing leaves
// a running program and the activation back where it was.
#pragma once

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QObject>
#include <QPalette>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace DialogChecks {

// A fixed size, the clock's own pink filling the ground, and a close box with neither a minimize
// nor a maximize box beside it.
inline void fixedPinkDialog(const QDialog &dialog)
{
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(dialog.palette().color(QPalette::Window), QColor(0xFF, 0xC0, 0xFF));
    QVERIFY(dialog.autoFillBackground());
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
}

// Shows a dialog and waits for it to become active; null when it never does.
template <typename Dialog, typename... Args> std::unique_ptr<Dialog> showActive(Args &&...args)
{
    auto dialog = std::make_unique<Dialog>(std::forward<Args>(args)...);
    dialog->show();
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog.get()))
        return nullptr;
    return dialog;
}

// Shows a dialog and closes it, once each way, and checks that Qt never took the program for
// ended. `context` holds the watch on the last window for as long as the test lives.
template <typename Dialog>
void closingNeverEndsTheProgram(QObject *context,
                                const std::function<std::unique_ptr<Dialog>()> &showDialog,
                                const std::vector<std::function<void(Dialog &)>> &ways)
{
    // In compact mode the only other window is the bar, a tool window that Qt does not count.
    QWidget bar(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    bar.show();
    bool lastClosed = false;
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, context,
                     [&lastClosed] { lastClosed = true; });

    for (const auto &close : ways) {
        auto dialog = showDialog();
        QVERIFY(dialog);
        // Qt only tells of the last window inside the application's own event loop.
        QTimer::singleShot(0, dialog.get(), [&dialog, &close] {
            close(*dialog);
            QCoreApplication::exit(0);
        });
        QCoreApplication::exec();
        QVERIFY(!dialog->isVisible());
    }

    QVERIFY(!lastClosed);
}

// With a tool window standing for the clock's display active, shows the dialog and closes it;
// the activation must come back to the display.
template <typename Dialog>
void closingHandsTheActivationBack(const std::function<std::unique_ptr<Dialog>()> &showDialog,
                                   const std::function<void(Dialog &)> &close)
{
    QWidget display(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    display.show();
    display.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&display));

    auto dialog = showDialog();
    QVERIFY(dialog);
    close(*dialog);

    QVERIFY(QTest::qWaitForWindowActive(&display));
    QCOMPARE(QApplication::activeWindow(), &display);
}

} // namespace DialogChecks
