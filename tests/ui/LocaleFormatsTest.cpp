/*
 * Checks that a date and time, a grouped number and the date picker's format follow the user's
 * locale with four-digit years, and that numbers in a locale with native digits match what QLocale
 * prints itself.
 */
#include "common/ui/LocaleFormats.h"

#include <gtest/gtest.h>

namespace kilvar {
namespace {

struct LocaleCase {
    QLocale locale;
    const char* dateTime;
    const char* distance;
    const char* pickerFormat;
};

TEST(LocaleFormats, TheUsersDatesAndNumbersWithFourDigitYears)
{
    const DateTime morning = *encodeDateTime(2013, 3, 15, 8, 5, 0);
    const LocaleCase cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "3/15/2013 8:05:00 AM", "1,234.6", "M/d/yyyy"},
        {QLocale(QLocale::German, QLocale::Germany), "15.03.2013 08:05:00", "1.234,6", "dd.MM.yyyy"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "15/03/2013 08:05:00", "1,234.6", "dd/MM/yyyy"},
    };
    for (const LocaleCase& c : cases) {
        const std::string name = c.locale.name().toStdString();
        EXPECT_EQ(formatLocalDateTime(morning, userDateTimeFormat(c.locale)), c.dateTime) << name;
        // 1234.56 with one decimal rounds to 1234.6; only the group and decimal separators differ
        // between the locales.
        EXPECT_EQ(formatGrouped(1234.56, 1, numberFormatOf(c.locale)), c.distance) << name;
        EXPECT_EQ(shortDateFormat(c.locale), QString::fromUtf8(c.pickerFormat)) << name;
    }
}

TEST(LocaleFormats, NativeDigitsAndSigns)
{
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    const NumberFormat numbers = numberFormatOf(arabic);
    // The expected text is QLocale's own output, so the digits and the minus sign come from Qt,
    // not a literal.
    EXPECT_EQ(QString::fromStdString(formatGrouped(-12.5, 1, numbers)), arabic.toString(-12.5, 'f', 1));
}

}  // namespace
}  // namespace kilvar
