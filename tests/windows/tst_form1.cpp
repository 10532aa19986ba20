// SPDX-License-Identifier: MIT
// The menu form's tree: every item in its place with its caption, kind and check mark.
#include "windows/Form1.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QTest>

class Form1Test : public QObject
{
    Q_OBJECT

private slots:
    void neverShown();
    void rootItems();
    void modeSubmenu();
    void itemsHaveNoShortcutAndAreUsable_data();
    void itemsHaveNoShortcutAndAreUsable();
    void checkMarkOnlyWhenChecked();
};

void Form1Test::neverShown()
{
    Form1 form;
    QVERIFY(!form.isVisible());
    QCOMPARE(form.mnuFile->title(), QStringLiteral("ファイル"));
    QCOMPARE(form.mnuFile->parent(), &form);
}

void Form1Test::rootItems()
{
    Form1 form;
    const QList<QAction *> items = form.mnuFile->actions();
    QStringList captions;
    for (QAction *item : items)
        captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
    QCOMPARE(captions, QStringList({"モード", "アラームと時報の設定...", "常に手前に表示",
                                    "バージョン情報...", "-", "終了"}));
    QCOMPARE(items.at(0)->menu(), form.mnuFileMode);
    QCOMPARE(items.at(1), form.mnuFileAlarmSet);
    QCOMPARE(items.at(2), form.mnuFileTopMost);
    QCOMPARE(items.at(3), form.mnuFileVersion);
    QCOMPARE(items.at(4), form.mnuSkip);
    QCOMPARE(items.at(5), form.mnuFileExit);

    QVERIFY(form.mnuFileTopMost->isCheckable());
    QVERIFY(!form.mnuFileTopMost->isChecked());
    QVERIFY(!form.mnuFileAlarmSet->isCheckable());
    QVERIFY(!form.mnuFileVersion->isCheckable());
    QVERIFY(!form.mnuFileExit->isCheckable());
    QVERIFY(!form.mnuFile->defaultAction());
}

void Form1Test::modeSubmenu()
{
    Form1 form;
    QCOMPARE(form.mnuFileMode->title(), QStringLiteral("モード"));
    const QList<QAction *> items = form.mnuFileMode->actions();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0), form.modeCompact);
    QCOMPARE(items.at(1), form.modeMipochan);
    QCOMPARE(form.modeCompact->text(), QStringLiteral("コンパクトモード"));
    QCOMPARE(form.modeMipochan->text(), QStringLiteral("ミポちゃんモード"));
    for (QAction *item : items) {
        QVERIFY(item->isCheckable());
        QVERIFY(!item->isChecked());
    }
    // A check mark, not an exclusive group: the windows' activation sets both marks.
    QVERIFY(!form.modeCompact->actionGroup());
}

void Form1Test::itemsHaveNoShortcutAndAreUsable_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"mnuFileMode", "modeCompact", "modeMipochan", "mnuFileAlarmSet",
                             "mnuFileTopMost", "mnuFileVersion", "mnuFileExit"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void Form1Test::itemsHaveNoShortcutAndAreUsable()
{
    QFETCH(QString, name);
    Form1 form;
    QAction *item = form.findChild<QAction *>(name);
    if (!item) {
        auto *menu = form.findChild<QMenu *>(name);
        QVERIFY(menu);
        item = menu->menuAction();
    }
    QVERIFY(item->shortcut().isEmpty());
    QVERIFY(item->isEnabled());
    QVERIFY(item->isVisible());
    // No mnemonic either: the caption carries no '&'.
    QVERIFY(!item->text().contains(QLatin1Char('&')));
}

void Form1Test::checkMarkOnlyWhenChecked()
{
    Form1 form;
    QMenu *menu = form.mnuFile;
    form.mnuFileTopMost->setChecked(false);
    menu->popup(QPoint(40, 40));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    // The strip left of an item's caption, where a check mark goes.
    const auto strip = [menu](QAction *item) {
        const QRect row = menu->actionGeometry(item);
        return menu->grab(QRect(row.left() + 2, row.top(), row.height(), row.height())).toImage();
    };
    const QImage plain = strip(form.mnuFileAlarmSet);

    // Unchecked, the item looks like one that cannot be checked: no empty box.
    QCOMPARE(strip(form.mnuFileTopMost), plain);

    // Checked, it shows the mark, drawn in the text's colour and no box round it.
    form.mnuFileTopMost->setChecked(true);
    menu->repaint();
    const QImage checked = strip(form.mnuFileTopMost);
    QVERIFY(checked != plain);
    const QColor text = menu->palette().color(QPalette::Text);
    int inked = 0;
    for (int y = 0; y < checked.height(); ++y) {
        for (int x = 0; x < checked.width(); ++x) {
            if (checked.pixelColor(x, y) == text)
                ++inked;
        }
    }
    QVERIFY(inked > 0);
    // A box would draw the strip's border rows; the mark leaves the top and bottom rows plain.
    for (int x = 0; x < checked.width(); ++x) {
        QCOMPARE(checked.pixelColor(x, 0), plain.pixelColor(x, 0));
        QCOMPARE(checked.pixelColor(x, checked.height() - 1),
                 plain.pixelColor(x, plain.height() - 1));
    }
    menu->close();
}

QTEST_MAIN(Form1Test)
#include "tst_form1.moc"
