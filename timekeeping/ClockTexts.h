// SPDX-License-Identifier: MIT
// The date, time and alarm time texts that the clock's labels show.
#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

class Clock;
class QDateTime;

class ClockTexts
{
public:
    explicit ClockTexts(const Clock &clock, const QLocale &locale = QLocale());

    // "12/31(水) ": month, date separator, day, the weekday's initial, and one space.
    QString FormatDateText() const;
    // "00:00:00" in the 24-hour form with the locale's time separator.
    QString FormatTimeText() const;
    // The alarm time from clockState(), always with ':'.
    QString FormatAlarmTimeText() const;

    static QString FormatTwoDigits(int n);

    const QLocale &locale() const { return m_locale; }

    // The same texts for a moment the caller has read from the clock.
    QString dateText(const QDateTime &moment) const;
    QString timeText(const QDateTime &moment) const;

    // What the locale's short format puts between month and day (else day and year), and
    // between hour and minute, trimmed of spaces and without the marks that only set the
    // writing direction; "/" and ":" where it puts nothing there that could serve, such as
    // only spaces or a word.
    static QString dateSeparator(const QLocale &locale);
    static QString timeSeparator(const QLocale &locale);

private:
    const Clock &m_clock;
    QLocale m_locale;
    // Taken from the locale once: finding them means building and scanning its formats.
    QString m_dateSeparator;
    QString m_timeSeparator;
};
