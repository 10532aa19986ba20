// SPDX-License-Identifier: MIT
// The date, time and alarm time texts across locales and at the edges of the day.
#include "core/ClockState.h"
#include "support/FakeClock.h"
#include "timekeeping/ClockTexts.h"

#include <QTest>

// Checks ClockTexts in three ways: whole texts for chosen moments, the separators alone for
// locales with awkward formats, and a sweep over all of Qt's locales. Time comes from a FakeClock
// and the locale is passed in, so neither the machine's clock nor its language affects the
// results.
class TestClockTexts : public QObject
{
    Q_OBJECT

private slots:
    // The alarm time lives in state shared by the whole process, so it is reset around every row
    // to keep one row's alarm out of the next.
    void init() { clockState() = ClockState{}; }
    void cleanup() { clockState() = ClockState{}; }

    // The expected texts show what a locale may change: the separators and the weekday's initial.
    // The order stays month then day, the hours run to 23 and the digits stay ASCII, even for
    // ar_EG or bn_BD.
    void texts_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");

        const QDateTime newYearsEve(QDate(2025, 12, 31), QTime(23, 59, 59));
        QTest::newRow("ja_JP 31 December, a Wednesday")
            << "ja_JP" << newYearsEve << QStringLiteral("12/31(水) ") << QStringLiteral("23:59:59");
        // One second past 23:59:59 on 31 December 2025 changes month, day, weekday and time
        // together.
        QTest::newRow("ja_JP midnight rolls the day")
            << "ja_JP" << newYearsEve.addSecs(1) << QStringLiteral("1/1(木) ")
            << QStringLiteral("00:00:00");
        // The date's numbers are not padded, while the time's always have two digits.
        QTest::newRow("ja_JP single-digit month and day")
            << "ja_JP" << QDateTime(QDate(2026, 3, 7), QTime(7, 5, 9)) << QStringLiteral("3/7(土) ")
            << QStringLiteral("07:05:09");
        QTest::newRow("ja_JP Sunday") << "ja_JP" << QDateTime(QDate(2026, 12, 20), QTime(12, 0))
                                      << QStringLiteral("12/20(日) ") << QStringLiteral("12:00:00");
        // The locale's own short time has AM and PM, yet 15 must not turn into 3.
        QTest::newRow("en_US afternoon stays 24-hour")
            << "en_US" << QDateTime(QDate(2026, 12, 18), QTime(15, 4, 5))
            << QStringLiteral("12/18(F) ") << QStringLiteral("15:04:05");
        // A German date would put the day first; only its dot is taken over, so 18 December reads
        // 12.18.
        QTest::newRow("de_DE dots in the date")
            << "de_DE" << QDateTime(QDate(2026, 12, 18), QTime(8, 0, 0))
            << QStringLiteral("12.18(F) ") << QStringLiteral("08:00:00");
        // Guards against picking the weekday by its place in the locale's week: Sunday must give
        // the S of Sonntag, not the M of Montag.
        QTest::newRow("de_DE Sunday in a Monday-first week")
            << "de_DE" << QDateTime(QDate(2026, 12, 20), QTime(8, 0, 0))
            << QStringLiteral("12.20(S) ") << QStringLiteral("08:00:00");
        // The initial keeps the locale's own case, here the small p of perjantai.
        QTest::newRow("fi_FI dots in the time")
            << "fi_FI" << QDateTime(QDate(2026, 1, 2), QTime(9, 30, 15))
            << QStringLiteral("1.2(p) ") << QStringLiteral("09.30.15");
        // The initial is the first character as it is read: a consonant with its vowel sign.
        const QDateTime monday(QDate(2026, 12, 14), QTime(12, 0));
        QTest::newRow("hi_IN Monday, सो of सोमवार")
            << "hi_IN" << monday << QStringLiteral("12/14(सो) ") << QStringLiteral("12:00:00");
        QTest::newRow("bn_BD Monday, সো of সোমবার")
            << "bn_BD" << monday << QStringLiteral("12/14(সো) ") << QStringLiteral("12:00:00");
        QTest::newRow("km_KH Monday, ច័ of ច័ន្ទ")
            << "km_KH" << monday << QStringLiteral("12/14(ច័) ") << QStringLiteral("12:00:00");
        QTest::newRow("lo_LA Monday, ວັ of ວັນຈັນ")
            << "lo_LA" << monday << QStringLiteral("12/14(ວັ) ") << QStringLiteral("12:00:00");
        QTest::newRow("ta_IN Monday, தி of திங்கள்")
            << "ta_IN" << monday << QStringLiteral("12/14(தி) ") << QStringLiteral("12:00:00");
        // Each of the two code points takes two UTF-16 units, so the initial is four QChars long.
        // Cutting after the first would leave half a letter.
        QTest::newRow("ccp_BD Monday, a letter beyond 16 bits with its vowel sign")
            << "ccp_BD" << monday << QStringLiteral("12/14(\U00011125\U00011127) ")
            << QStringLiteral("12:00:00");
        // The locale's short date format has right-to-left marks beside its slashes, and they must
        // not come along with the separator.
        QTest::newRow("ar_EG no direction mark in the date")
            << "ar_EG" << monday << QStringLiteral("12/14(ا) ") << QStringLiteral("12:00:00");
    }

    void texts()
    {
        QFETCH(QString, locale);
        QFETCH(QDateTime, moment);
        QFETCH(QString, date);
        QFETCH(QString, time);
        FakeClock clock;
        clock.set(moment);
        const ClockTexts texts(clock, QLocale(locale));
        QCOMPARE(texts.FormatDateText(), date);
        // The two halves are compared first, so a failure shows which one is wrong.
        QCOMPARE(texts.FormatTimeText(), time);
        // The compact bar's line: exactly one space, the date text's own, before the time.
        QCOMPARE(texts.FormatDateText() + texts.FormatTimeText(), date + time);
        QVERIFY(texts.FormatDateText().endsWith(QLatin1Char(' ')));
    }

    // The separators are the ones a locale puts between two numeric fields: a short format
    // that begins with an AM/PM marker, a quoted word or a spelt-out month does not lend its
    // first run of punctuation.
    void separators_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        // The row's name is also the locale's name, so a failing row says which locale it is.
        const auto row = [](const char *name, const char *date, const char *time) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(date)
                                << QString::fromUtf8(time);
        };
        // Plain formats come first. The harder ones follow, each with the part of its format that
        // could mislead a search for the separator.
        row("ja_JP", "/", ":");
        row("en_US", "/", ":");
        row("de_DE", ".", ":");
        row("fi_FI", ".", ".");
        row("hu_HU", ".", ":");
        row("bg_BG", ".", ":");
        // The format has a space after each dot, but only the dot is expected. The space after AP
        // is not between two numbers, so it must not be taken for the time's separator.
        row("ko_KR", ".", ":"); // yy. M. d. and AP h:mm
        row("ko_KP", ".", ":");
        row("ta_IN", "/", ":"); // AP h:mm
        row("ta_MY", "/", ":");
        row("ta_SG", "/", ":");
        // The dot between h and mm counts, not the space after the marker.
        row("as_IN", "-", "."); // AP h.mm
        row("brx_IN", "-", ":");
        row("ee_GH", "/", ":");  // AP 'ga' h:mm
        // Words are no separator, so the colon is expected in their place.
        row("dz_BT", "-", ":");  // words between the hour and the minute
        row("nds_DE", ".", "."); // 'Kl'. H.mm
        row("nds_NL", ".", ".");
        row("ar_EG", "/", ":"); // d\u200f/M\u200f/yyyy: the right-to-left marks are left out
        row("ar_SA", "/", ":");
        // The spelt-out month leaves no separator to find, so the slash is the fallback.
        row("C", "/", ":"); // d MMM yyyy: no numeric fields side by side
    }

    void separators()
    {
        QFETCH(QString, locale);
        QFETCH(QString, date);
        QFETCH(QString, time);
        const QLocale l(locale);
        // QLocale quietly turns to another locale when it lacks the one asked for. Without this
        // check a row could pass while testing the wrong one.
        QCOMPARE(l.name(), locale);
        QCOMPARE(ClockTexts::dateSeparator(l), date);
        QCOMPARE(ClockTexts::timeSeparator(l), time);
    }

    // Follows the ko_KR separators through to the finished texts: no space after the date's dot,
    // and 17:42 with no marker before it.
    void koreanTexts()
    {
        FakeClock clock;
        clock.set(QDateTime(QDate(2026, 12, 18), QTime(17, 42, 17)));
        const ClockTexts texts(clock, QLocale(QStringLiteral("ko_KR")));
        QCOMPARE(texts.FormatDateText(), QStringLiteral("12.18(금) "));
        QCOMPARE(texts.FormatTimeText(), QStringLiteral("17:42:17"));
    }

    // Every locale Qt knows: neither separator is empty, a letter, a digit or a space, so the
    // texts always read as a date and a time.
    void everyLocale()
    {
        const QList<QLocale> locales = QLocale::matchingLocales(
            QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        // An empty or very short list would let the loop below pass with next to nothing checked.
        QVERIFY(locales.size() > 300);
        // Failures are gathered rather than stopping at the first, so one run names every locale
        // at fault with its separator in brackets.
        QStringList bad;
        for (const QLocale &l : locales) {
            for (const QString &separator :
                 {ClockTexts::dateSeparator(l), ClockTexts::timeSeparator(l)}) {
                // Emptiness needs its own check, because the loop over the characters finds
                // nothing wrong in an empty string.
                bool fine = !separator.isEmpty();
                for (const QChar c : separator)
                    fine = fine && !c.isLetter() && !c.isSpace() && !c.isDigit();
                if (!fine)
                    bad << l.name() + QStringLiteral(" [") + separator + QLatin1Char(']');
            }
        }
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QStringLiteral(", "))));
    }

    void alarmText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("s");
        QTest::addColumn<QString>("text");
        QTest::newRow("midnight alarm") << "ja_JP" << 0 << 0 << 0 << QStringLiteral("00:00:00");
        QTest::newRow("7:05:09") << "ja_JP" << 7 << 5 << 9 << QStringLiteral("07:05:09");
        QTest::newRow("23:59:59") << "ja_JP" << 23 << 59 << 59 << QStringLiteral("23:59:59");
        // Finnish puts dots in the current time, as the fi_FI row of texts_data shows, but the
        // alarm's text keeps its colons.
        QTest::newRow("colon whatever the locale")
            << "fi_FI" << 7 << 5 << 0 << QStringLiteral("07:05:00");
    }

    // The alarm text comes from clockState, not from the clock, so the FakeClock is left unset and
    // serves only to construct the object.
    void alarmText()
    {
        QFETCH(QString, locale);
        QFETCH(int, h);
        QFETCH(int, m);
        QFETCH(int, s);
        QFETCH(QString, text);
        // The test data uses int columns, hence the casts to the 16-bit type.
        clockState().AlarmHour = int16_t(h);
        clockState().AlarmMinute = int16_t(m);
        clockState().AlarmSecond = int16_t(s);
        FakeClock clock;
        QCOMPARE(ClockTexts(clock, QLocale(locale)).FormatAlarmTimeText(), text);
    }

    // Covers a padded zero, a padded single digit and the highest hour and minute, which must come
    // through unchanged.
    void twoDigits_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << QStringLiteral("00");
        QTest::newRow("5") << 5 << QStringLiteral("05");
        QTest::newRow("23") << 23 << QStringLiteral("23");
        QTest::newRow("59") << 59 << QStringLiteral("59");
    }

    void twoDigits()
    {
        QFETCH(int, n);
        QFETCH(QString, text);
        QCOMPARE(ClockTexts::FormatTwoDigits(n), text);
    }
};

// Runs without a GUI application, so no display is needed; QLocale and the date types are all in
// Qt Core. The moc output is included after the class because a Q_OBJECT class defined in a source
// file needs it there.
QTEST_GUILESS_MAIN(TestClockTexts)
#include "tst_clocktexts.moc"
