// SPDX-License-Identifier: MIT
// Builds the clock's texts from the clock seam and the user's locale.
#include "ClockTexts.h"

#include "core/Clock.h"
#include "core/ClockState.h"

#include <QDateTime>
#include <QList>
#include <QTextBoundaryFinder>

namespace {

// A locale's short format, such as "yyyy/MM/dd", "yy. M. d." or "AP h:mm", read as Qt reads
// it: runs of one pattern letter are fields, text in single quotes ('' a quote) and any other
// character are literal.
struct FormatPart
{
    QChar field;    // the pattern letter, or null for literal text
    int length = 0; // how many times the letter repeats
    QString literal;
};

QList<FormatPart> partsOf(const QString &format)
{
    static const QString PatternLetters = QStringLiteral("dMyhHmszaAt");
    QList<FormatPart> parts;
    const auto addLiteral = [&parts](const QString &text) {
        if (parts.isEmpty() || !parts.last().field.isNull())
            parts.append(FormatPart{});
        parts.last().literal += text;
    };
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            QString quoted;
            ++i;
            while (i < format.size()) {
                if (format[i] == QLatin1Char('\'')) {
                    if (i + 1 < format.size() && format[i + 1] == QLatin1Char('\'')) {
                        quoted += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                quoted += format[i++];
            }
            addLiteral(quoted.isEmpty() ? QStringLiteral("'") : quoted);
        } else if (PatternLetters.contains(c)) {
            qsizetype end = i;
            while (end < format.size() && format[end] == c)
                ++end;
            parts.append(FormatPart{c, int(end - i), {}});
            i = end;
        } else {
            addLiteral(QString(c));
            ++i;
        }
    }
    return parts;
}

// Which numeric field a part is: 'd' day, 'M' month, 'y' year, 'h' hour, 'm' minute, 's'
// second; null for literal text and for fields spelt out in words (MMM, ddd, AP).
QChar numericField(const FormatPart &part)
{
    const QChar f = part.field;
    if ((f == QLatin1Char('d') || f == QLatin1Char('M')) && part.length <= 2)
        return f;
    if (f == QLatin1Char('y') && (part.length == 2 || part.length == 4))
        return f;
    if ((f == QLatin1Char('h') || f == QLatin1Char('H')) && part.length <= 2)
        return QLatin1Char('h');
    if ((f == QLatin1Char('m') || f == QLatin1Char('s')) && part.length <= 2)
        return f;
    return {};
}

// The literal text that stands between the numeric fields a and b (in either order, with
// nothing else between them), trimmed of spaces. Empty when they never stand so, or when
// the text is no separator: empty, or holding a letter or a space, such as a word.
QString separatorBetween(const QString &format, QChar a, QChar b)
{
    const QList<FormatPart> parts = partsOf(format);
    for (qsizetype i = 0; i + 2 < parts.size(); ++i) {
        const QChar first = numericField(parts[i]);
        const QChar last = numericField(parts[i + 2]);
        if (!parts[i + 1].field.isNull() ||
            !((first == a && last == b) || (first == b && last == a)))
            continue;
        // Only what shows: a right-to-left locale marks the direction around its separator
        // ("\u200f/" in Arabic), which between two numbers of the date text would be noise.
        QString separator;
        for (const QChar c : parts[i + 1].literal) {
            if (c.category() != QChar::Other_Format)
                separator += c;
        }
        separator = separator.trimmed();
        if (separator.isEmpty())
            return {};
        for (const QChar c : separator) {
            if (c.isLetter() || c.isSpace())
                return {};
        }
        return separator;
    }
    return {};
}

} // namespace

ClockTexts::ClockTexts(const Clock &clock, const QLocale &locale)
    : m_clock(clock), m_locale(locale), m_dateSeparator(dateSeparator(locale)),
      m_timeSeparator(timeSeparator(locale))
{
}

QString ClockTexts::dateSeparator(const QLocale &locale)
{
    // Month and day stand side by side in the date text; a locale whose short date puts them
    // apart (or spells the month) still tells its separator between day and year.
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QString separator = separatorBetween(format, QLatin1Char('M'), QLatin1Char('d'));
    if (separator.isEmpty())
        separator = separatorBetween(format, QLatin1Char('d'), QLatin1Char('y'));
    return separator.isEmpty() ? QStringLiteral("/") : separator;
}

QString ClockTexts::timeSeparator(const QLocale &locale)
{
    const QString separator = separatorBetween(locale.timeFormat(QLocale::ShortFormat),
                                               QLatin1Char('h'), QLatin1Char('m'));
    return separator.isEmpty() ? QStringLiteral(":") : separator;
}

QString ClockTexts::dateText(const QDateTime &moment) const
{
    const QDate date = moment.date();
    // The weekday of the date shown, by its full name, whatever day the locale's week starts on.
    const QString dayName = m_locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
    // The first character as a reader sees it: a letter with its vowel signs and marks (सो of
    // सोमवार, not स), or a letter outside the Basic Multilingual Plane whole.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, dayName);
    const qsizetype end = graphemes.toNextBoundary();
    const QString initial = dayName.left(end > 0 ? end : 0);
    return QString::number(date.month()) + m_dateSeparator + QString::number(date.day()) +
           QLatin1Char('(') + initial + QStringLiteral(") ");
}

QString ClockTexts::timeText(const QDateTime &moment) const
{
    const QTime time = moment.time();
    return FormatTwoDigits(time.hour()) + m_timeSeparator + FormatTwoDigits(time.minute()) +
           m_timeSeparator + FormatTwoDigits(time.second());
}

QString ClockTexts::FormatDateText() const
{
    return dateText(m_clock.now());
}

QString ClockTexts::FormatTimeText() const
{
    return timeText(m_clock.now());
}

QString ClockTexts::FormatAlarmTimeText() const
{
    const ClockState &s = clockState();
    return FormatTwoDigits(s.AlarmHour) + QLatin1Char(':') + FormatTwoDigits(s.AlarmMinute) +
           QLatin1Char(':') + FormatTwoDigits(s.AlarmSecond);
}

QString ClockTexts::FormatTwoDigits(int n)
{
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}
