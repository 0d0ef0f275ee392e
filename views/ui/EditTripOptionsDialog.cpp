/*
 * Builds a modal three-button dialog whose exec result is one of the Choice values. Each button
 * closes the dialog through done() with its own code, and choose() maps exec's result back onto
 * Choice. The dialog is recentred on the primary screen each time it shows.
 */
#include "views/ui/EditTripOptionsDialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>

namespace kilvar {

namespace {

QPushButton* button(const char* name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Off for every button, so only Cancel, made default below, answers Enter.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

EditTripOptionsDialog::EditTripOptionsDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("EditTripOptions"));
    setWindowTitle(QStringLiteral("Trips Edit Options"));
    // Hides the title bar's help button.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    deleteTripsButton_ = button("DeleteTripsButton", QStringLiteral("Delete Trips"), this);
    editCarIdButton_ = button("EditCarIdButton", QStringLiteral("Edit Trip Car ID"), this);
    cancelButton_ = button("CancelButton", QStringLiteral("Cancel"), this);
    cancelButton_->setDefault(true);

    auto* row = new QHBoxLayout(this);
    row->addWidget(deleteTripsButton_);
    row->addWidget(editCarIdButton_);
    row->addWidget(cancelButton_);
    // The dialog takes its buttons' size and cannot be resized.
    row->setSizeConstraint(QLayout::SetFixedSize);

    // DeleteTrips equals Accepted (1) and EditCarId is 2, so each button leaves a distinct exec
    // result.
    connect(deleteTripsButton_, &QPushButton::clicked, this, [this] { done(DeleteTrips); });
    connect(editCarIdButton_, &QPushButton::clicked, this, [this] { done(EditCarId); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { done(Cancel); });
}

EditTripOptionsDialog::Choice EditTripOptionsDialog::choose()
{
    // Escape and closing the window give Rejected. That result and any unknown one become Cancel.
    switch (exec()) {
    case DeleteTrips:
        return DeleteTrips;
    case EditCarId:
        return EditCarId;
    default:
        return Cancel;
    }
}

void EditTripOptionsDialog::showEvent(QShowEvent* event)
{
    // Recentred before the base class shows it. Without a primary screen the position is left as
    // it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

}  // namespace kilvar
