/*
 * Fills a combo box with one of two wordings of the same time zone table, and paints the chosen
 * entry trimmed and cut to fit. The table's order is the index: entry i stands for i − 12 hours,
 * and its last row gives the empty entry. The full text of the chosen entry follows it as the
 * tooltip.
 */
#include "common/ui/TimeZoneList.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace kilvar {

namespace {

// Entry by entry: the mile-tracking and report wording, then the car panel's.
struct ZoneTexts {
    const char* schedule;
    const char* grid;
};

// Both wordings must keep the same row count and order, since one index picks the same zone in
// either list. Some texts carry leading or trailing spaces, which painting and the tooltip trim.
constexpr ZoneTexts zones[] = {
    {"(GMT -12:00) Eniwetok, Kwajalein ", "(GMT -12:00) Eniwetok, Kwajalein "},
    {"(GMT -11:00) Midway Island, Samoa ", "(GMT -11:00) Midway Island, Samoa "},
    {"(GMT -10:00) Hawaii ", "(GMT -10:00) Hawaii "},
    {"(GMT -9:00) Alaska ", " (GMT -9:00) Alaska "},
    {"(GMT -8:00) Pacific Time (US , Canada) ", " (GMT -8:00) Pacific Time (US , Canada) "},
    {"(GMT -7:00) Mountain Time (US, Canada) ", " (GMT -7:00) Mountain Time (US, Canada) "},
    {"(GMT -6:00) Central Time (US, Canada), Mexico City",
     " (GMT -6:00) Central Time (US, Canada), Mexico City "},
    {"(GMT -5:00) Eastern Time (US, Canada), Bogota",
     " (GMT -5:00) Eastern Time (US, Canada), Bogota, Lima "},
    {"(GMT -4:00) Atlantic Time (Canada), Caracas", " (GMT -4:00) Atlantic Time (Canada), Caracas, La Paz "},
    {"(GMT -3:00) Brazil, Buenos Aires, Georgetown ", " (GMT -3:00) Brazil, Buenos Aires, Georgetown "},
    {"(GMT -2:00) Mid-Atlantic ", " (GMT -2:00) Mid-Atlantic "},
    {"(GMT -1:00) Azores, Cape Verde Islands ", " (GMT -1:00 hour) Azores, Cape Verde Islands "},
    {"(GMT) Western Europe Time, London, Lisbon", " (GMT) Western Europe Time, London, Lisbon, Casablanca "},
    {"(GMT +1:00) Brussels, Copenhagen, Paris ", " (GMT +1:00 hour) Brussels, Copenhagen, Madrid, Paris "},
    {"(GMT +2:00) Kaliningrad, South Africa ", " (GMT +2:00) Kaliningrad, South Africa "},
    {"(GMT +3:00) Baghdad, Moscow, St. Petersburg ", " (GMT +3:00) Baghdad, Riyadh, Moscow, St. Petersburg "},
    {"(GMT +4:00) Abu Dhabi, Muscat, Baku, Tbilisi ", " (GMT +4:00) Abu Dhabi, Muscat, Baku, Tbilisi "},
    {"(GMT +5:00) Ekaterinburg, Islamabad, Karachi",
     " (GMT +5:00) Ekaterinburg, Islamabad, Karachi, Tashkent "},
    {"(GMT +6:00) Almaty, Dhaka, Colombo ", " (GMT +6:00) Almaty, Dhaka, Colombo "},
    {"(GMT +7:00) Bangkok, Hanoi, Jakarta ", " (GMT +7:00) Bangkok, Hanoi, Jakarta "},
    {"(GMT +8:00) Beijing, Singapore, Hong Kong ", " (GMT +8:00) Beijing, Perth, Singapore, Hong Kong "},
    {"(GMT +9:00) Tokyo, Seoul, Osaka, Sapporo", " (GMT +9:00) Tokyo, Seoul, Osaka, Sapporo, Yakutsk "},
    {"(GMT +10:00) Eastern Australia, Guam", " (GMT +10:00) Eastern Australia, Guam, Vladivostok "},
    {"(GMT +11:00) Magadan, Solomon Islands", " (GMT +11:00) Magadan, Solomon Islands, New Caledonia "},
    {"(GMT +12:00) Auckland, Wellington, Fiji", " (GMT +12:00) Auckland, Wellington, Fiji, Kamchatka "},
    {"", ""},
};

}  // namespace

TimeZoneList::TimeZoneList(Wording wording, QWidget* parent) : QComboBox(parent)
{
    addItems(entryTexts(wording));
    // The texts are long for the side panel; the list itself opens wide enough to read them.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The box itself may shrink to about 12 characters; only the popup view is widened, to the
    // longest entry plus 24 pixels.
    setMinimumContentsLength(12);
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 24);
    // The connection is made before the starting index is set, so the change from entry 0 to entry
    // 4 already sets the tooltip; the empty entry gives an empty one.
    connect(this, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { setToolTip(text.trimmed()); });
    // Entry 4 is the −8:00 Pacific entry, since 4 − 12 = −8.
    setCurrentIndex(4);
}

// A zone cut by a narrow box ends in an ellipsis; its whole text is the box's tooltip.
void TimeZoneList::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The frame is drawn from the unaltered option; only the label drawn after it gets the
    // trimmed, elided text.
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Elision uses the width of the edit field, so the ellipsis ends inside the box's text area.
    option.currentText =
        fontMetrics().elidedText(option.currentText.trimmed(), Qt::ElideRight, field.width());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

QStringList TimeZoneList::entryTexts(Wording wording)
{
    QStringList texts;
    for (const ZoneTexts& zone : zones)
        texts << QString::fromLatin1(wording == Wording::Schedule ? zone.schedule : zone.grid);
    return texts;
}

}  // namespace kilvar
