#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kilvar {

// The progress window (TProgressForm): the small modal window shown while the program waits for a
// long task (the download, the address refresh, the low-level format): a running bar, the task's
// description, an optional "12 of 240" counter, a line of advice and Cancel. Created once and
// reused; the task ends the showing by setting the result.
class ProgressWindow : public QDialog {
    Q_OBJECT

public:
    enum ModalResult { ResultNone = 0, ResultOk = 1, ResultCancel = 2 };

    explicit ProgressWindow(QWidget* owner = nullptr);

    // Resets the result to 0, centres the window over its owner and shows it modally until the
    // result becomes non-zero; returns that result. A result set while the window was not showing
    // is dropped by this reset.
    int showModal();

    int modalResult() const { return modalResult_; }
    // A non-zero result ends the modal showing as soon as control returns to its event loop.
    // Safe to call from the user-interface thread only; other threads queue it.
    void setModalResult(int result);

    // Empties the task, the counter ("12 of 240") and the advice line.
    void clearLabels();

    QProgressBar* progressBar_ = nullptr;
    QLabel* adviceLabel_ = nullptr;
    QLabel* pleaseWaitLabel_ = nullptr;
    QLabel* taskLabel_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QLabel* ofLabel_ = nullptr;
    QLabel* totalLabel_ = nullptr;
    QPushButton* cancelButton_ = nullptr;

signals:
    // Emitted when the result becomes non-zero.
    void modalResultSet(int result);

private:
    void cancel();

    int modalResult_ = ResultNone;
};

}  // namespace kilvar
