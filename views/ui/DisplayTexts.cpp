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

QString dateTimeText(DateTime value, const QLocale& locale, const QString& timeFormat)
{
    const CivilDateTime civil = decodeDateTime(value);
    const QDate date(civil.year, civil.month, civil.day);
    QString text = locale.toString(date, QLocale::ShortFormat);
    const QTime time(civil.hour, civil.minute, civil.second, civil.millisecond);
    if (time != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(time, timeFormat);
    return text;
}

QString dateTimeText(DateTime value, const QLocale& locale)
{
    return dateTimeText(value, locale, longTimeFormatWithoutZone(locale));
}

QString distanceText(double miles, const QLocale& locale)
{
    QLocale grouped = locale;
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(miles, 'f', 1);
}

}  // namespace kilvar
