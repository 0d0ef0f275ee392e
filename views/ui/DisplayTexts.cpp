#include "views/ui/DisplayTexts.h"

#include <QDate>
#include <QTime>

namespace kilvar {

QString longTimeFormatWithoutZone(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString kept;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t'))
            kept += c;
    }
    return kept.simplified();
}

QString shortDateFormatWithFullYear(const QLocale& locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QString full;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('y')) {
            full += c;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == QLatin1Char('y'))
            ++run;
        full += QLatin1String("yyyy");
        i += run - 1;
    }
    return full;
}

DateTimeFormats dateTimeFormats(const QLocale& locale)
{
    return {shortDateFormatWithFullYear(locale), longTimeFormatWithoutZone(locale)};
}

QString dateTimeText(DateTime value, const QLocale& locale, const DateTimeFormats& formats)
{
    const CivilDateTime civil = decodeDateTime(value);
    const QDate date(civil.year, civil.month, civil.day);
    QString text = locale.toString(date, formats.date);
    const QTime time(civil.hour, civil.minute, civil.second, civil.millisecond);
    if (time != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(time, formats.time);
    return text;
}

QString dateTimeText(DateTime value, const QLocale& locale)
{
    return dateTimeText(value, locale, dateTimeFormats(locale));
}

QString distanceText(double miles, const QLocale& locale)
{
    QLocale grouped = locale;
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(miles, 'f', 1);
}

}  // namespace kilvar
