#pragma once

#include <QDialog>

class QPushButton;

namespace kilvar {

// The "Trips Edit Options" dialog (TEditTripOptions) behind the hidden "Edit Trips" button: it
// chooses which of the grid's two edit columns shows. Created once at start; centred on the screen.
class EditTripOptionsDialog : public QDialog {
    Q_OBJECT

public:
    enum Choice { Cancel = QDialog::Rejected, DeleteTrips = QDialog::Accepted, EditCarId = 2 };

    explicit EditTripOptionsDialog(QWidget* owner = nullptr);

    // Shows the dialog modally; the button it was closed with.
    Choice choose();

    QPushButton* deleteTripsButton_ = nullptr;
    QPushButton* editCarIdButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace kilvar
