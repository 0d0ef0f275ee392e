/*
 * Builds the welcome page: a scrolling area holding a centred card with a heading, an
 * introduction, three numbered steps and a wrapping row of five action buttons. Each button's
 * clicked signal is forwarded to the page's signal of the same meaning. Three of the buttons are
 * built, named and connected but hidden, so they can be shown later without further wiring. The
 * page's style sheet targets the object names "stepBadge" and "welcomeCard", so renaming either
 * loses its look. After construction only setSynchronizeEnabled changes anything.
 */
#include "shell/ui/WelcomePage.h"

#include "common/ui/FlowLayout.h"
#include "common/ui/PageParts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kilvar {

namespace {

// Rich text lets the <b>, <br> and <i> markup in the step texts render. Word wrap lets a paragraph
// take the card's width and grow in height instead of widening the card.
QLabel* paragraph(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    return label;
}

// Every button gets an object name, a tooltip and at least 190 by 40 pixels, so wrapped rows keep
// a uniform button size.
QPushButton* actionButton(const QString& name, const QString& caption, const QString& hint, const QIcon& icon,
                          QWidget* parent)
{
    auto* button = new QPushButton(icon, caption, parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setIconSize(QSize(24, 24));
    button->setMinimumHeight(40);
    button->setMinimumWidth(190);
    return button;
}

// One step of the explanation: a number in a circle and its text.
QWidget* step(int number, const QString& title, const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    // The 28 by 28 badge and the style sheet's 14px border radius together make the number sit in
    // a circle.
    auto* badge = new QLabel(QString::number(number), row);
    badge->setObjectName(QStringLiteral("stepBadge"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(28, 28);
    // Top alignment keeps the badge level with the bold title when the text below wraps onto
    // several lines.
    layout->addWidget(badge, 0, Qt::AlignTop);
    // Stretch 1 gives the text all the row's spare width; the badge keeps its fixed size.
    layout->addWidget(paragraph(QStringLiteral("<b>%1</b><br>%2").arg(title, text), row), 1);
    return row;
}

}  // namespace

WelcomePage::WelcomePage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WelcomeTab"));
    // Set on the page, these rules reach every descendant that carries a matching object name,
    // including the card and badges built below.
    setStyleSheet(QStringLiteral(
        "#stepBadge { background: #2f6fc2; color: white; border-radius: 14px; font-weight: bold; }"
        "#welcomeCard { background: palette(base); border: 1px solid palette(mid);"
        " border-radius: 8px; }"));
    // The layout goes on the widget returned by scrollingContent, not on the page itself.
    QWidget* page = scrollingContent(*this, QStringLiteral("welcome"));
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(32, 28, 32, 28);

    auto* card = new QFrame(page);
    card->setObjectName(QStringLiteral("welcomeCard"));
    // At most 760 pixels keeps lines of text readable on wide windows; the 1:4:1 stretches below
    // only share the width up to this limit.
    card->setMaximumWidth(760);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(32, 28, 32, 28);
    layout->setSpacing(16);

    layout->addWidget(headingLabel(QStringLiteral("Welcome to Kilvar Log"), card));
    layout->addWidget(
        paragraph(QStringLiteral("Your Kilvar GPS logger records every drive and marks it as a work "
                                 "or a personal trip. Kilvar Log brings those trips to this computer, "
                                 "keeps them safe in a data file per logger and turns them into "
                                 "mileage reports."),
                  card));
    layout->addSpacing(4);
    layout->addWidget(
        step(1, QStringLiteral("Plug in the logger"),
             QStringLiteral("Connect your Kilvar GPS logger to a USB port. The status bar shows "
                            "<i>Connected</i> as soon as the logger is found."),
             card));
    layout->addWidget(
        step(2, QStringLiteral("Synchronize"),
             QStringLiteral("Download the trips recorded since the last synchronization. Without a "
                            "logger you can open a local Kilvar data file instead."),
             card));
    layout->addWidget(
        step(3, QStringLiteral("Check your settings"),
             QStringLiteral("Under <i>Car Settings</i>, set up the cars the logger is used in and "
                            "whether it logs personal trips, then press <i>Save</i> to write them to the "
                            "logger; the time zone there is the one trips are shown in. The logger's own "
                            "time zone, work schedule and exception days, by which it tells work trips "
                            "from personal ones, are set with <i>kilvar-tool config import</i>."),
             card));
    layout->addSpacing(8);

    // Each icon first tries the desktop theme and falls back to a standard style icon when the
    // theme lacks it.
    const QStyle* style = this->style();
    synchronizeButton_ =
        actionButton(QStringLiteral("SynchronizeButton"), QStringLiteral("Synchronize   "),
                     QStringLiteral("Download data from GPS device or upload from a local Kilvar data file."),
                     QIcon::fromTheme(QStringLiteral("emblem-synchronizing"),
                                      style->standardIcon(QStyle::SP_BrowserReload)),
                     card);
    synchronizeButton_->setDefault(true);
    carSettingsButton_ =
        actionButton(QStringLiteral("CarSettingsButton"), QStringLiteral("Car Settings"),
                     QStringLiteral("Time / Car Settings"),
                     QIcon::fromTheme(QStringLiteral("preferences-system"),
                                      style->standardIcon(QStyle::SP_FileDialogDetailedView)),
                     card);
    mileTrackingButton_ =
        actionButton(QStringLiteral("MileTrackingSettingsButton"), QStringLiteral("Mile Tracking Settings"),
                     QStringLiteral("Mile Tracking Settings"), QIcon(), card);
    reportSettingsButton_ = actionButton(QStringLiteral("OpenPrintReportSettingsButton"),
                                         QStringLiteral("Open Print Report Settings"),
                                         QStringLiteral("Print Report Settings"), QIcon(), card);
    viewTripsButton_ = actionButton(QStringLiteral("ViewTripsButton"), QStringLiteral("   View Trips    "),
                                    QStringLiteral("Show Detail Trips /Maps"), QIcon(), card);
    // Hiding these leaves only Synchronize and Car Settings on the page.
    for (QPushButton* hidden : {mileTrackingButton_, reportSettingsButton_, viewTripsButton_})
        hidden->setVisible(false);
    // The page re-emits the clicks, so whoever holds the page never sees the buttons themselves.
    connect(synchronizeButton_, &QPushButton::clicked, this, &WelcomePage::synchronizeClicked);
    connect(carSettingsButton_, &QPushButton::clicked, this, &WelcomePage::carSettingsClicked);
    connect(mileTrackingButton_, &QPushButton::clicked, this, &WelcomePage::mileTrackingClicked);
    connect(reportSettingsButton_, &QPushButton::clicked, this, &WelcomePage::reportSettingsClicked);
    connect(viewTripsButton_, &QPushButton::clicked, this, &WelcomePage::viewTripsClicked);

    // The buttons go on in a second row where the page is narrow.
    auto* buttons = new FlowLayout;
    buttons->setSpacing(12);
    // The order here is the order the buttons appear in, left to right and then onto the next row.
    for (QPushButton* button : {synchronizeButton_, carSettingsButton_, mileTrackingButton_,
                                reportSettingsButton_, viewTripsButton_})
        buttons->addWidget(button);
    layout->addLayout(buttons);

    // Centred without an alignment flag, and without a height of its own: the wrapped texts get
    // the height they need at the card's width, the space below goes to the stretch.
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The stretches 1 and 4 on either side of the card centre it. For example, at 1200 pixels of
    // row width the card would be offered about 800, is held to 760, and the rest is shared out on
    // both sides.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(card, 4);
    row->addStretch(1);
    outer->addLayout(row);
    // The final stretch takes spare height below the row, so the card stays at the top of the
    // page.
    outer->addStretch(1);
}

void WelcomePage::setSynchronizeEnabled(bool enabled)
{
    // Only the Synchronize button is affected; the other buttons keep their state.
    synchronizeButton_->setEnabled(enabled);
}

}  // namespace kilvar
