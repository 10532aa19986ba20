// SPDX-License-Identifier: MIT
// The weekday initials of the date text have glyphs in the fonts the clock finds: in the
// character window's gothic font or, through font fallback, in an installed font, so that no
// locale's initial shows as a box or "?".
#include "core/Clock.h"
#include "timekeeping/ClockTexts.h"
#include "windows/WindowMetrics.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QTest>
#include <QTextLayout>

namespace {

class FixedClock final : public Clock
{
public:
    QDateTime moment;
    QDateTime now() const override { return moment; }
};

// The glyphs that a label's text layout finds for text; glyph 0 is a font's "missing" box.
bool everyGlyphFound(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty())
        return false;
    for (const QGlyphRun &run : runs) {
        for (const quint32 glyph : run.glyphIndexes()) {
            if (glyph == 0)
                return false;
        }
    }
    return true;
}

// The initial between the parentheses of the date text.
QString initialOf(const QString &dateText)
{
    const qsizetype open = dateText.indexOf(QLatin1Char('('));
    const qsizetype close = dateText.lastIndexOf(QLatin1Char(')'));
    return dateText.mid(open + 1, close - open - 1);
}

} // namespace

class TestWeekdayGlyphs : public QObject
{
    Q_OBJECT

private slots:
    void namedLocales_data()
    {
        QTest::addColumn<QString>("locale");
        for (const char *name : {"ja_JP", "ko_KR", "ko_KP",  "zh_CN", "ta_IN", "as_IN", "brx_IN",
                                 "ee_GH", "dz_BT", "nds_DE", "ru_RU", "el_GR", "he_IL", "ar_EG",
                                 "th_TH", "hi_IN", "am_ET",  "bn_BD", "km_KH", "lo_LA", "ccp_BD"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void namedLocales()
    {
        QFETCH(QString, locale);
        const QFont font = WindowMetrics::gothicFont(20.25);
        FixedClock clock;
        const ClockTexts texts(clock, QLocale(locale));
        for (int day = 0; day < 7; ++day) {
            clock.moment = QDateTime(QDate(2026, 12, 14).addDays(day), QTime(12, 0));
            const QString initial = initialOf(texts.FormatDateText());
            QVERIFY2(everyGlyphFound(initial, font),
                     qPrintable(QStringLiteral("%1 %2: no glyph for %3 (U+%4)")
                                    .arg(locale, clock.moment.date().toString(Qt::ISODate), initial)
                                    .arg(initial.isEmpty() ? 0u : initial.at(0).unicode(), 4, 16,
                                         QLatin1Char('0'))));
        }
    }

    void everyLocale()
    {
        const QFont font = WindowMetrics::gothicFont(20.25);
        FixedClock clock;
        QStringList missing;
        for (const QLocale &locale : QLocale::matchingLocales(
                 QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
            const ClockTexts texts(clock, locale);
            for (int day = 0; day < 7; ++day) {
                clock.moment = QDateTime(QDate(2026, 12, 14).addDays(day), QTime(12, 0));
                const QString initial = initialOf(texts.FormatDateText());
                if (!everyGlyphFound(initial, font) && !missing.contains(initial))
                    missing << locale.name() + QLatin1Char(':') + initial;
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
    }
};

QTEST_MAIN(TestWeekdayGlyphs)
#include "tst_weekdayglyphs.moc"
