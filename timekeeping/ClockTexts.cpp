// Builds the clock's texts from the clock seam and the user's locale.
#include "ClockTexts.h"

#include "core/Clock.h"
#include "core/ClockState.h"

#include <QDateTime>

namespace {

// The first run of characters between two fields of a format such as "yyyy/MM/dd" or
// "H.mm": letters are fields, quoted parts are literals we skip.
QString separatorOf(const QString &format, const QString &fallback)
{
    int i = 0;
    while (i < format.size() && format[i].isLetter())
        ++i;
    QString separator;
    while (i < format.size() && !format[i].isLetter() && format[i] != QLatin1Char('\'')) {
        separator += format[i];
        ++i;
    }
    separator = separator.trimmed().isEmpty() ? separator : separator.trimmed();
    return separator.isEmpty() ? fallback : separator;
}

} // namespace

ClockTexts::ClockTexts(const Clock &clock, const QLocale &locale)
    : m_clock(clock), m_locale(locale), m_dateSeparator(dateSeparator(locale)),
      m_timeSeparator(timeSeparator(locale))
{
}

QString ClockTexts::dateSeparator(const QLocale &locale)
{
    return separatorOf(locale.dateFormat(QLocale::ShortFormat), QStringLiteral("/"));
}

QString ClockTexts::timeSeparator(const QLocale &locale)
{
    return separatorOf(locale.timeFormat(QLocale::ShortFormat), QStringLiteral(":"));
}

QString ClockTexts::dateText(const QDateTime &moment) const
{
    const QDate date = moment.date();
    // The weekday of the date shown, by its full name, whatever day the locale's week starts on.
    const QString dayName = m_locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
    QString initial = dayName.left(1);
    if (!dayName.isEmpty() && dayName.at(0).isHighSurrogate())
        initial = dayName.left(2);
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
