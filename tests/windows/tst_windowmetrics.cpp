// SPDX-License-Identifier: MIT
// Twips and pixels at the test screen's 96 DPI, the 0x00BBGGRR colours, the gothic family list
// and the labels as tall as their font.
#include "core/Colours.h"
#include "windows/WindowMetrics.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>

class WindowMetricsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void twips_data();
    void twips();
    void colours_data();
    void colours();
    void backColorRoundTrip();
    void gothicFont_data();
    void gothicFont();
    void picturesAtTheirOwnSize();
    void textLabelIsAsTallAsItsFont_data();
    void textLabelIsAsTallAsItsFont();
    void labelsMeasureAsTheLayout_data();
    void labelsMeasureAsTheLayout();
};

void WindowMetricsTest::initTestCase()
{
    QCOMPARE(WindowMetrics::twipsPerPixel(), 15.0);
}

void WindowMetricsTest::twips_data()
{
    QTest::addColumn<double>("twips");
    QTest::addColumn<int>("pixels");
    QTest::newRow("the bar's width") << 2415.0 << 161;
    QTest::newRow("the character window's height") << 1830.0 << 122;
    QTest::newRow("zero") << 0.0 << 0;
    QTest::newRow("just under half a pixel") << 7.4 << 0;
    QTest::newRow("just over half a pixel") << 7.6 << 1;
    QTest::newRow("negative") << -150.0 << -10;
}

void WindowMetricsTest::twips()
{
    QFETCH(double, twips);
    QFETCH(int, pixels);
    QCOMPARE(WindowMetrics::toPixels(twips), pixels);
    QCOMPARE(WindowMetrics::toTwips(pixels), pixels * 15.0);
    QCOMPARE(WindowMetrics::sizeFromTwips(twips, twips), QSize(pixels, pixels));
    QCOMPARE(WindowMetrics::pointFromTwips(twips, 0), QPoint(pixels, 0));
}

void WindowMetricsTest::colours_data()
{
    QTest::addColumn<uint>("bgr");
    QTest::addColumn<QColor>("rgb");
    QTest::newRow("green") << uint(Colours::Green) << QColor(0, 255, 0);
    QTest::newRow("cyan") << uint(Colours::Cyan) << QColor(0, 255, 255);
    QTest::newRow("orange") << uint(Colours::Orange) << QColor(255, 128, 0);
    QTest::newRow("pink") << uint(Colours::Pink) << QColor(255, 192, 255);
    QTest::newRow("blue, the last byte") << 0xFF0000u << QColor(0, 0, 255);
}

void WindowMetricsTest::colours()
{
    QFETCH(uint, bgr);
    QFETCH(QColor, rgb);
    QCOMPARE(WindowMetrics::fromBgr(bgr), rgb);
}

void WindowMetricsTest::backColorRoundTrip()
{
    QWidget widget;
    WindowMetrics::setBackColor(&widget, Colours::Orange);
    QCOMPARE(widget.palette().color(QPalette::Window), QColor(255, 128, 0));
    QCOMPARE(WindowMetrics::backColor(&widget), Colours::Orange);

    // A label with a background of its own keeps the colour there, and paints it.
    WindowMetrics::TextLabel label(QStringLiteral("00:00:00"));
    label.setFill(WindowMetrics::fromBgr(Colours::Green));
    QVERIFY(!label.autoFillBackground());
    WindowMetrics::setBackColor(&label, Colours::Cyan);
    QCOMPARE(label.fill(), WindowMetrics::fromBgr(Colours::Cyan));
    QCOMPARE(WindowMetrics::backColor(&label), Colours::Cyan);
    label.adjustSize();
    const QImage painted = label.grab().toImage();
    QCOMPARE(painted.pixelColor(0, 0), WindowMetrics::fromBgr(Colours::Cyan));
}

void WindowMetricsTest::gothicFont_data()
{
    QTest::addColumn<double>("points");
    QTest::addColumn<int>("pixels");
    QTest::newRow("the bar, 11.25 points") << 11.25 << 15;
    QTest::newRow("the date, 21.75 points") << 21.75 << 29;
    QTest::newRow("the time, 36 points") << 36.0 << 48;
    QTest::newRow("the alarm time, 12 points") << 12.0 << 16;
}

void WindowMetricsTest::gothicFont()
{
    QFETCH(double, points);
    QFETCH(int, pixels);
    const QStringList families = WindowMetrics::gothicFamilies();
    QCOMPARE(families.value(0), QStringLiteral("ＭＳ ゴシック"));
    QVERIFY(families.indexOf(QStringLiteral("IPAGothic")) > 0);

    // Only installed families are asked for, in the list's order: the set-up installs
    // IPAGothic, and no machine here has the first two.
    const QStringList installed = WindowMetrics::installedGothicFamilies();
    QCOMPARE(installed.value(0), QStringLiteral("IPAGothic"));
    qsizetype from = 0;
    for (const QString &family : installed) {
        const qsizetype at = families.indexOf(family, from);
        QVERIFY2(at >= 0, qPrintable(family));
        from = at + 1;
    }

    const QFont font = WindowMetrics::gothicFont(points);
    QCOMPARE(font.families(), installed);
    QCOMPARE(font.pointSizeF(), points);
    QCOMPARE(font.weight(), QFont::Normal);
    QCOMPARE(QFontInfo(font).pixelSize(), pixels);
    // The set-up installs IPAGothic; the family found is a Japanese one from the list.
    const QString found = QFontInfo(font).family();
    QVERIFY2(families.contains(found), qPrintable(found));
    QVERIFY(QFontDatabase::writingSystems(found).contains(QFontDatabase::Japanese));
    // Every character of the clock's texts comes from it.
    const QFontMetrics metrics(font);
    for (const QChar c : QStringLiteral("0123456789/:() 日月火水木金土"))
        QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));
}

void WindowMetricsTest::picturesAtTheirOwnSize()
{
    const QPixmap mascot = WindowMetrics::picture(QStringLiteral(":/images/mascot.png"));
    QCOMPARE(mascot.size(), QSize(105, 105));
    QCOMPARE(WindowMetrics::picture(QStringLiteral(":/images/alarmclock.png")).size(),
             QSize(32, 32));
    QVERIFY(WindowMetrics::picture(QStringLiteral(":/images/none.png")).isNull());
}

void WindowMetricsTest::textLabelIsAsTallAsItsFont_data()
{
    gothicFont_data();
}

void WindowMetricsTest::textLabelIsAsTallAsItsFont()
{
    QFETCH(double, points);
    QFETCH(int, pixels);
    WindowMetrics::TextLabel label(QStringLiteral("12/31(水)"));
    label.setFont(WindowMetrics::gothicFont(points));
    label.adjustSize();
    QCOMPARE(label.height(), pixels);
    QCOMPARE(label.width(), QFontMetrics(label.font()).horizontalAdvance(label.text()));
    const int before = label.width();
    label.setText(QStringLiteral("12/31(水) "));
    label.adjustSize();
    QVERIFY(label.width() > before);
    QCOMPARE(label.height(), pixels);
}

void WindowMetricsTest::labelsMeasureAsTheLayout_data()
{
    // The auto-sized gothic labels with their texts and the sizes the layout gives them in
    // twips. The layout counts a half-width letter as half the em rounded up to a whole pixel
    // and a full-width one as the em: at an odd em (15, 27 and 29 pixels) the half-width
    // letters stand half a pixel wider than half the font's em.
    QTest::addColumn<double>("points");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("widthTwips");
    QTest::addColumn<double>("heightTwips");
    QTest::newRow("the bar's Label1 when loaded")
        << 11.25 << QStringLiteral("12/31(水) 00:00:00") << 2145.0 << 225.0;
    QTest::newRow("the bar's Label1 as the tick writes it")
        << 11.25 << QStringLiteral("12/18(金) 07:05:09") << 2145.0 << 225.0;
    QTest::newRow("the date Label1(0) when loaded")
        << 21.75 << QStringLiteral("12/31(水)") << 2010.0 << 435.0;
    QTest::newRow("the date Label1(0) with the tick's space, 149 pixels")
        << 21.75 << QStringLiteral("12/18(金) ") << 2235.0 << 435.0;
    QTest::newRow("the time Label1(1)") << 36.0 << QStringLiteral("00:00:00") << 2880.0 << 720.0;
    QTest::newRow("the alarm time Label1(2)")
        << 12.0 << QStringLiteral("00:00:00") << 960.0 << 240.0;
    QTest::newRow("the settings dialog's Label2(0), a number")
        << 20.25 << QStringLiteral("23") << 420.0 << 405.0;
    QTest::newRow("the settings dialog's Label2(1), a colon")
        << 20.25 << QStringLiteral(":") << 210.0 << 405.0;
}

void WindowMetricsTest::labelsMeasureAsTheLayout()
{
    QFETCH(double, points);
    QFETCH(QString, text);
    QFETCH(double, widthTwips);
    QFETCH(double, heightTwips);
    WindowMetrics::TextLabel label(text);
    label.setFont(WindowMetrics::gothicFont(points));
    label.adjustSize();
    const QSize due = WindowMetrics::sizeFromTwips(widthTwips, heightTwips);
    QVERIFY2(
        qAbs(label.width() - due.width()) <= 1,
        qPrintable(QStringLiteral("%1 pixels wide, %2 due").arg(label.width()).arg(due.width())));
    QCOMPARE(label.height(), due.height());
    // Every half-width letter takes a whole number of pixels, half the em rounded up.
    const QFontMetricsF metrics(label.font());
    const int em = QFontInfo(label.font()).pixelSize();
    const int halfWidth = (em + 1) / 2;
    QCOMPARE(metrics.horizontalAdvance(QLatin1Char('0')), double(halfWidth));
    QCOMPARE(metrics.horizontalAdvance(QStringLiteral("水")), double(em));
}

QTEST_MAIN(WindowMetricsTest)
#include "tst_windowmetrics.moc"
