// SPDX-License-Identifier: MIT
// The about box: its layout and texts, the keys that close it, and what its system information
// button does with the registry file it finds.
#include "DialogChecks.h"
#include "registry/RegistryTestSupport.h"
#include "windows/DialogWindow.h"
#include "windows/Form3.h"
#include "windows/FrmAbout.h"
#include "windows/WindowMetrics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QList>
#include <QMargins>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace RegistryTest;

namespace {

// With 15 twips to a pixel, twips(240, 120, 480, 480) gives a 32 by 32 rectangle at (16, 8).
// Corner and size are converted separately, so a rounding in one does not shift the other.
QRect twips(double left, double top, double width, double height)
{
    return {WindowMetrics::pointFromTwips(left, top), WindowMetrics::sizeFromTwips(width, height)};
}

// Brings both sides of a comparison to one format, since QImage counts images of different formats
// as unequal even when they look the same. A null pixmap gives a null image.
QImage pixels(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// What a message box showed while it was up.
struct Message
{
    bool shown = false;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    // Starts as true so that the check for a missing icon fails unless an OK button was really
    // found and looked at.
    bool buttonIcon = true;
    QMessageBox::StandardButtons standardButtons;
    // Read while the message box is up, because the dialog's state after the click would not tell
    // whether it had been hidden in between.
    bool aboutBoxStillOpen = false;
};

} // namespace

// Qt Test runs init before and cleanup after every test function, and once for each data row, so
// each row starts with a new directory and an empty registry. A slot ending in _data fills the
// table that the slot of the same name fetches from.
class FrmAboutTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void window();
    void sameIconAsTheCharacterWindow();
    void layout_data();
    void layout();
    void descriptionWrapsOntoTwoLines();
    void centredAtLoad();
    void centredByTheFrameAnnouncedLater_data();
    void centredByTheFrameAnnouncedLater();
    void focusAndTabOrder();
    void closingKeys_data();
    void closingKeys();
    void closingNeverEndsTheProgram();
    void closingHandsTheActivationBack();
    void sysInfoButton_data();
    void sysInfoButton();

private:
    std::unique_ptr<FrmAbout> showDialog();
    // Presses "システム情報..." and reads any message box that it opens, then closes it.
    Message pressSysInfo(FrmAbout &dialog);

    // Together with m_hadRegistry this holds the caller's environment: qgetenv returns an empty
    // array both for an unset variable and for an empty one, so the value alone could not be put
    // back faithfully.
    QByteArray m_savedRegistry;
    bool m_hadRegistry = false;
    // Holds the registry file, the marker programs and the markers of one row.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void FrmAboutTest::init()
{
    // Taken before useHive points the registry elsewhere.
    m_hadRegistry = qEnvironmentVariableIsSet("ZOZEDUV_REGISTRY");
    m_savedRegistry = qgetenv("ZOZEDUV_REGISTRY");
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A file that does not exist: the registry is empty, whatever the user's own setup holds.
    useHive(m_dir->filePath(QStringLiteral("registry.reg")));
}

void FrmAboutTest::cleanup()
{
    // A window left open by one test could keep the focus or the activation that the next one
    // checks.
    for (QWidget *w : QApplication::topLevelWidgets())
        w->close();
    if (m_hadRegistry)
        qputenv("ZOZEDUV_REGISTRY", m_savedRegistry);
    else
        qunsetenv("ZOZEDUV_REGISTRY");
    // Destroying the object removes the directory from the disk, with any marker a program has
    // left in it.
    m_dir.reset();
}

std::unique_ptr<FrmAbout> FrmAboutTest::showDialog()
{
    return DialogChecks::showActive<FrmAbout>();
}

// The click does not return while a modal box is up, so the box has to be read and closed from
// inside its own event loop. The timer is therefore set before the click.
Message FrmAboutTest::pressSysInfo(FrmAbout &dialog)
{
    Message message;
    bool looked = false;
    // The box runs its own event loop, in which this zero timer fires while it is up; without a
    // box the timer fires after the click has returned.
    QTimer::singleShot(0, &dialog, [&] {
        looked = true;
        // Without a modal widget, or with one that is not a message box, the cast gives null and
        // the message keeps shown as false.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        message.shown = true;
        message.text = box->text();
        message.title = box->windowTitle();
        message.icon = box->icon();
        message.buttons = int(box->buttons().size());
        message.standardButtons = box->standardButtons();
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            message.buttonIcon = !ok->icon().isNull();
        message.aboutBoxStillOpen = dialog.isVisible();
        // The box must be closed here on either path, or its event loop would go on and the click
        // below would never return.
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    });
    QTest::mouseClick(dialog.cmdSysInfo, Qt::LeftButton);
    // After a box, looked is already true and this returns at once. Without one, the timer still
    // has to fire, and its lambda writes to locals of this function, so it must run before the
    // return.
    if (!QTest::qWaitFor([&looked] { return looked; }))
        qWarning("the check for a message box never ran");
    return message;
}

void FrmAboutTest::window()
{
    FrmAbout dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("ミポちゃんCLOCKのバージョン情報"));
    // At 15 twips to a pixel this is 230 by 130 pixels, the client size without any frame.
    QCOMPARE(dialog.size(), WindowMetrics::sizeFromTwips(3450, 1950));
    DialogChecks::fixedPinkDialog(dialog);
}

void FrmAboutTest::sameIconAsTheCharacterWindow()
{
    FrmAbout dialog;
    Form3 character;
    const QImage expected = pixels(character.windowIcon().pixmap(32, 32));
    // Two null images compare equal, so without this check a missing icon in both windows would
    // pass.
    QVERIFY(!expected.isNull());
    QCOMPARE(pixels(dialog.windowIcon().pixmap(32, 32)), expected);
    // picIcon shows the same picture at 32 x 32 pixels.
    QCOMPARE(dialog.picIcon->size(), QSize(32, 32));
    QCOMPARE(pixels(dialog.picIcon->pixmap()), expected);
}

// The names are the object names under which the controls are found; the elements of
// lblDescription carry their index after an underscore. Where sizedToText is true, the width and
// height in the box are not compared, since the label takes its size from the font in use.
void FrmAboutTest::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<bool>("sizedToText");

    // The empty text marks the picture label, for which the checks of text and colour are skipped.
    QTest::newRow("picIcon") << "picIcon" << QString() << twips(240, 120, 480, 480) << false;
    QTest::newRow("lblTitle") << "lblTitle"
                              << "ミポちゃんCLOCK" << twips(840, 120, 1350, 180) << true;
    QTest::newRow("lblVersion") << "lblVersion"
                                << "Ver1.10" << twips(1200, 360, 570, 180) << true;
    QTest::newRow("lblDescription(0)") << "lblDescription_0"
                                       << "LOVELY★なミポちゃんが時刻を教えてくれる実用的なソフト"
                                       << twips(840, 600, 2565, 450) << false;
    QTest::newRow("lblDescription(1)") << "lblDescription_1"
                                       << "zozeduv project" << twips(1200, 1080, 1455, 180) << true;
    QTest::newRow("cmdOK") << "cmdOK"
                           << "OK" << twips(240, 1440, 1380, 345) << false;
    QTest::newRow("cmdSysInfo") << "cmdSysInfo"
                                << "システム情報..." << twips(1800, 1440, 1380, 345) << false;
}

void FrmAboutTest::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, box);
    QFETCH(bool, sizedToText);

    FrmAbout dialog;
    auto *control = dialog.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->pos(), box.topLeft());
    // For lblTitle only the corner (56, 8) comes from the table and the size is its own hint;
    // cmdOK must measure exactly 92 by 23 pixels, from 1380 by 345 twips.
    QCOMPARE(control->size(), sizedToText ? control->sizeHint() : box.size());
    QCOMPARE(control->font(), dialog.font());
    if (auto *label = qobject_cast<QLabel *>(control)) {
        if (!text.isEmpty()) {
            QCOMPARE(label->text(), text);
            QVERIFY(!label->autoFillBackground());
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
        }
    }
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        QCOMPARE(button->text(), text);
        // The whole caption fits on the button.
        QVERIFY(button->fontMetrics().horizontalAdvance(text) < button->width() - 8);
    }
}

void FrmAboutTest::descriptionWrapsOntoTwoLines()
{
    FrmAbout dialog;
    QLabel *label = dialog.lblDescription[0];
    QVERIFY(label->wordWrap());
    const QFontMetrics metrics(label->font());
    const QRect oneLine = metrics.boundingRect(label->text());
    // Lays the text out as the label would, in its width of 171 pixels. The height of 10000 is
    // only there so that it never limits the result.
    const QRect wrapped =
        metrics.boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, label->text());
    QVERIFY2(oneLine.width() > label->width(), "the text would fit on one line");
    QCOMPARE(wrapped.height(), 2 * metrics.lineSpacing());
    // The leading is blank space between lines, so the part that belongs to the last line may
    // reach past the label without cutting any text.
    QVERIFY(wrapped.height() <= label->height() + metrics.leading());
}

void FrmAboutTest::centredAtLoad()
{
    FrmAbout dialog;
    // Offscreen windows have no frame, so the outer size is the client size.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // On a screen 800 pixels wide, (12000 - 3450) / 2 is 4275 twips, which puts the box at pixel
    // 285.
    const double left = (screen.width() * 15.0 - 3450) / 2;
    const double top = (screen.height() * 15.0 - 1950) / 2;
    QCOMPARE(dialog.pos(), WindowMetrics::pointFromTwips(left, top));
}

// Each case runs on a dialog that was never shown and on one that is up. The column centredBy
// holds the margins the final place must reflect.
void FrmAboutTest::centredByTheFrameAnnouncedLater_data()
{
    QTest::addColumn<QList<QMargins>>("frames");
    QTest::addColumn<bool>("movedByTheUser");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QMargins>("centredBy");

    // Margins run left, top, right, bottom: this frame adds 2 pixels to the width and 19 to the
    // height, the thick one 8 and 34.
    const QMargins thin(1, 18, 1, 1);
    const QMargins thick(4, 30, 4, 4);
    for (const bool shown : {false, true}) {
        const char *when = shown ? " (shown)" : " (before the show)";
        QTest::addRow("a frame told after the show centres the box by it%s", when)
            << QList<QMargins>{thin} << false << shown << thin;
        // The second frame replaces the first. If the margins were added up, the outer width would
        // be 240 pixels instead of 238.
        QTest::addRow("a frame told again differently centres it by the new one%s", when)
            << QList<QMargins>{thin, thick} << false << shown << thick;
        QTest::addRow("the frame expected leaves the box where it is%s", when)
            << QList<QMargins>{QMargins()} << false << shown << QMargins();
        // The test returns before it uses centredBy in this case, so its value has no effect.
        QTest::addRow("a box the user has moved stays where it was put%s", when)
            << QList<QMargins>{thin} << true << shown << QMargins();
    }
}

void FrmAboutTest::centredByTheFrameAnnouncedLater()
{
    QFETCH(QList<QMargins>, frames);
    QFETCH(bool, movedByTheUser);
    QFETCH(bool, shown);
    QFETCH(QMargins, centredBy);

    std::unique_ptr<FrmAbout> dialog = shown ? showDialog() : std::make_unique<FrmAbout>();
    QVERIFY(dialog);
    // The centring object is a child of the dialog, which lets the test reach it and announce
    // frames by hand.
    auto *centring = dialog->findChild<DialogWindow::ScreenCentring *>();
    QVERIFY(centring);
    const QPoint userPlace(10, 20);
    if (movedByTheUser) {
        dialog->move(userPlace);
        // The move has to have arrived before a frame is announced, so that the announcement meets
        // a box already at the user's place.
        QTRY_COMPARE(dialog->pos(), userPlace);
    }
    for (const QMargins &frame : frames)
        centring->frameAnnounced(frame);

    if (movedByTheUser) {
        QCOMPARE(dialog->pos(), userPlace);
        return;
    }
    // The outer size in twips, centred on the screen; offscreen, the window's corner is Qt's,
    // which hears of a shown window's move through the event loop.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // With the thin frame 230 by 130 becomes 232 by 149. On a screen 800 pixels wide the left edge
    // then lies at 284, one pixel further left than without a frame.
    const QSize outer = dialog->size().grownBy(centredBy);
    const double left = (screen.width() * 15.0 - outer.width() * 15.0) / 2;
    const double top = (screen.height() * 15.0 - outer.height() * 15.0) / 2;
    QTRY_COMPARE(dialog->pos(), WindowMetrics::pointFromTwips(left, top));
    QCOMPARE(centring->assumedOuterSize(), outer);
}

void FrmAboutTest::focusAndTabOrder()
{
    auto dialog = showDialog();
    QVERIFY(dialog);
    // focusWidget is null unless a window of the program is active, so this test needs the dialog
    // shown and active.
    QCOMPARE(QApplication::focusWidget(), dialog->cmdOK);
    QVERIFY(dialog->cmdOK->isDefault());
    QVERIFY(!dialog->cmdSysInfo->isDefault());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog->cmdSysInfo);
    // The two buttons are the only tab stops, so Tab on the last one wraps to the first, and
    // Backtab on the first wraps to the last.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog->cmdOK);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), dialog->cmdSysInfo);
}

void FrmAboutTest::closingKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("onSysInfo");

    QTest::newRow("Enter") << int(Qt::Key_Return) << false;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << false;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << false;
    QTest::newRow("Esc with the focus on システム情報") << int(Qt::Key_Escape) << true;
    QTest::newRow("space on OK") << int(Qt::Key_Space) << false;
    // Key 0 stands for no key: the test calls close() instead.
    QTest::newRow("close box") << 0 << false;
}

void FrmAboutTest::closingKeys()
{
    QFETCH(int, key);
    QFETCH(bool, onSysInfo);
    auto dialog = showDialog();
    QVERIFY(dialog);
    // Moves the focus off OK, so that Esc is shown to work from the other button too.
    if (onSysInfo)
        dialog->cmdSysInfo->setFocus(Qt::TabFocusReason);
    bool finished = false;
    // QDialog turns the closing of a visible dialog into a reject, so finished is emitted for the
    // close box as well as for the keys.
    connect(dialog.get(), &QDialog::finished, this, [&finished] { finished = true; });

    if (key == 0)
        QVERIFY(dialog->close());
    else
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));

    QVERIFY(finished);
    QVERIFY(!dialog->isVisible());
}

void FrmAboutTest::closingNeverEndsTheProgram()
{
    // The returned function takes the key by value, because the parameter is gone by the time it
    // is called.
    const auto pressing = [](Qt::Key key) {
        return [key](FrmAbout &) { QTest::keyClick(QApplication::focusWidget(), key); };
    };
    // The helper gets a way to open the box and a list of ways to close it, here two keys and a
    // direct close().
    DialogChecks::closingNeverEndsTheProgram<FrmAbout>(this, [this] { return showDialog(); },
                                                       {pressing(Qt::Key_Escape),
                                                        pressing(Qt::Key_Return),
                                                        [](FrmAbout &dialog) { dialog.close(); }});
}

void FrmAboutTest::closingHandsTheActivationBack()
{
    DialogChecks::closingHandsTheActivationBack<FrmAbout>(
        [this] { return showDialog(); },
        [](FrmAbout &) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); });
}

void FrmAboutTest::sysInfoButton_data()
{
    // The registry file's contents, in which %D% stands for the row's temporary directory. The
    // path is known only once init has run, so the test fills it in.
    QTest::addColumn<QByteArray>("hive");
    QTest::addColumn<QString>("ran"); // the marker of the program started, or none: the message

    // The two keys differ in kind: PATH names the program file itself, while MSINFO names a folder
    // in which MSINFO32.EXE is expected.
    const QByteArray first = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\r\n"
                             "\"PATH\"=\"%D%/first\"\r\n";
    const QByteArray second = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location]\r\n"
                              "\"MSINFO\"=\"%D%/second\"\r\n";
    // Points at the temporary directory itself, which holds no MSINFO32.EXE; that one lies in its
    // subfolder second.
    const QByteArray secondWithoutTool =
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location]\r\n"
        "\"MSINFO\"=\"%D%\"\r\n";

    QTest::newRow("no registry file") << QByteArray() << QString();
    QTest::newRow("neither key") << regedit4("[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n") << QString();
    QTest::newRow("only the second key, no tool there") << regedit4(secondWithoutTool) << QString();
    // The second key leads to a tool that could run, yet the message is expected: a first value
    // that is present but empty still keeps the second from being tried.
    QTest::newRow("empty first value")
        << regedit4("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\r\n"
                    "\"PATH\"=\"\"\r\n" +
                    second)
        << QString();
    // The first entry is complete and would start a program by itself. The unclosed name after it
    // makes the whole file count for nothing.
    QTest::newRow("malformed file") << regedit4(first + "\"PATH\r\n") << QString();
    // The second key is written ahead of the first, so the result depends on which key has
    // priority and not on the order in the file.
    QTest::newRow("first key") << regedit4(second + first) << "first.ran";
    QTest::newRow("only the second key, tool there") << regedit4(second) << "second.ran";
}

void FrmAboutTest::sysInfoButton()
{
    QFETCH(QByteArray, hive);
    QFETCH(QString, ran);
    const QString dir = m_dir->path();
    // Both programs exist in every row, so starting the wrong one leaves a marker that the last
    // check finds.
    QVERIFY(writeMarkerProgram(dir + QStringLiteral("/first"), dir + QStringLiteral("/first.ran")));
    QVERIFY(writeMarkerProgram(dir + QStringLiteral("/second/MSINFO32.EXE"),
                               dir + QStringLiteral("/second.ran")));
    // Only the null array means no file at all.
    if (!hive.isNull())
        QVERIFY(writeFile(m_dir->filePath(QStringLiteral("registry.reg")),
                          hive.replace("%D%", QFile::encodeName(dir))));

    auto dialog = showDialog();
    QVERIFY(dialog);
    const Message message = pressSysInfo(*dialog);

    if (ran.isEmpty()) {
        QVERIFY(message.shown);
        QCOMPARE(message.text, QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません"));
        QCOMPARE(message.title, QStringLiteral("zozeduv"));
        QCOMPARE(message.icon, QMessageBox::NoIcon);
        QCOMPARE(message.buttons, 1);
        QCOMPARE(message.standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(!message.buttonIcon);
        QVERIFY(message.aboutBoxStillOpen);
    } else {
        QVERIFY(!message.shown);
        // The click does not wait for the started program, so its marker may appear some time
        // later.
        QVERIFY(waitForFile(m_dir->filePath(ran)));
        QCOMPARE(readFile(m_dir->filePath(ran)), QByteArray("0")); // no arguments
    }
    QVERIFY(dialog->isVisible()); // the about box stays open either way
    settle();
    const QStringList markers =
        QDir(dir).entryList({QStringLiteral("*.ran")}, QDir::Files, QDir::Name);
    // Compares the whole list and not just the expected name: a row with a message must leave no
    // marker, and a row with a program exactly its own.
    QCOMPARE(markers, ran.isEmpty() ? QStringList() : QStringList{ran});
}

QTEST_MAIN(FrmAboutTest)
#include "tst_frmabout.moc"
