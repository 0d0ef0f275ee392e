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
        {QLocale(QLocale::Japanese, QLocale::Japan),
         "2013/03/15 8\xe6\x99\x82"
         "05\xe5\x88\x86"
         "00\xe7\xa7\x92",
         "1,234.6", "yyyy/MM/dd"},
    };
    for (const LocaleCase& c : cases) {
        const std::string name = c.locale.name().toStdString();
        EXPECT_EQ(formatDateTimeText(morning, dateTimeFormatOf(c.locale)), c.dateTime) << name;
        EXPECT_EQ(formatGrouped(1234.56, 1, numberFormatOf(c.locale)), c.distance) << name;
        EXPECT_EQ(shortDateFormatWithFullYear(c.locale), QString::fromUtf8(c.pickerFormat)) << name;
    }
}

TEST(LocaleFormats, NativeDigitsAndSigns)
{
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    const NumberFormat numbers = numberFormatOf(arabic);
    EXPECT_EQ(QString::fromStdString(formatGrouped(-12.5, 1, numbers)), arabic.toString(-12.5, 'f', 1));
    const QLocale persian(QLocale::Persian, QLocale::Iran);
    EXPECT_EQ(dateTimeFormatOf(persian).longTime.find("()"), std::string::npos);
    EXPECT_EQ(dateTimeFormatOf(QLocale(QLocale::Chinese, QLocale::China)).longTime, "HH:mm:ss");
}

}  // namespace
}  // namespace kilvar
