// SPDX-License-Identifier: MIT
// A message box of the toolkit's own with the icon, title and text given on the command line, for
// the end-to-end tests to hold the program's boxes against. Prints where its OK button lies.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: reference_message_box critical|none TITLE TEXT\n");
        return 2;
    }
    const QMessageBox::Icon icon =
        args[1] == QLatin1String("critical") ? QMessageBox::Critical : QMessageBox::NoIcon;
    QMessageBox box(icon, args[2], args[3], QMessageBox::Ok);
    // Once the box is laid out and shown.
    QTimer::singleShot(0, &box, [&box] {
        const QAbstractButton *ok = box.button(QMessageBox::Ok);
        const QPoint at = ok->mapTo(&box, QPoint(0, 0));
        std::printf("ok %d %d %d %d\n", at.x(), at.y(), ok->width(), ok->height());
        std::fflush(stdout);
    });
    return box.exec() == QMessageBox::Ok ? 0 : 1;
}
