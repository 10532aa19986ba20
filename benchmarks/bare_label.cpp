// SPDX-License-Identifier: MIT
// The floor the clock is measured against: a bare Qt window with one label, its text set from
// the wall clock by a precise 100 ms timer, as little as a clock in Qt Widgets can do.
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label;
    label.setWindowTitle(QStringLiteral("bare_label"));
    label.setText(QDateTime::currentDateTime().toString(QStringLiteral("M/d HH:mm:ss")));
    label.show();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &label, [&label] {
        label.setText(QDateTime::currentDateTime().toString(QStringLiteral("M/d HH:mm:ss")));
    });
    timer.start(100);
    return app.exec();
}
