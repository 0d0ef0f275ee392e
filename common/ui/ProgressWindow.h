#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kilvar {

// The progress window (TProgressForm): the small modal window shown while the program waits for a
// long task (the download, the address refresh, the low-level format): a running bar, the task's
// description, an optional "12 of 240" counter, a line of advice and Cancel. Created once and
// reused. It runs one task at a time and stays up until that task has returned, also after a
// Cancel, so nothing else can start while a task still works.
class ProgressWindow : public QDialog {
    Q_OBJECT

public:
    enum ModalResult { ResultNone = 0, ResultOk = 1, ResultCancel = 2 };
    // Idle: no task. Running: a task works and Cancel is offered. Cancelling: the user cancelled;
    // the window says so, refuses a second Cancel and waits for the task to return.
    enum class State { Idle, Running, Cancelling };

    static constexpr QSize layoutSize{480, 108};

    explicit ProgressWindow(QWidget* owner = nullptr);

    // Shows the window modally, centred over its owner, until the task reports its end through
    // endTask(). `start`, when given, starts the task from inside the window's event loop, so its
    // end can never come before the window shows. Returns ResultOk, or ResultCancel when the user
    // cancelled or the task ended as cancelled. While another task runs it shows nothing and
    // returns ResultNone at once.
    int showModal(const std::function<void()>& start = {});

    State state() const { return state_; }
    // True while a task runs behind the window: the one place that says whether another command may
    // start.
    bool isBusy() const { return state_ != State::Idle; }
    // A command that runs only while no task runs behind the window. Every command that starts a
    // task or changes the trips is connected through it, so that one place keeps them to one at a
    // time (the modal window already keeps the user's clicks away; this also holds for shortcuts,
    // timers and calls from other flows).
    template <typename Command> auto whenIdle(Command command)
    {
        return [this, command = std::move(command)] {
            if (!isBusy())
                command();
        };
    }

    // The result so far: ResultCancel as soon as the user cancelled, which the task looks at.
    int modalResult() const { return result_; }
    bool cancelRequested() const { return result_ == ResultCancel; }

    // The task has returned (user-interface thread only; a worker thread queues it). The window
    // closes with ResultOk, or with ResultCancel when the user cancelled or `result` says so. An
    // end reported while no task runs is ignored.
    void endTask(int result = ResultOk);
    // Cancel, Escape and the window manager's close: asks the task to stop. The window stays up,
    // saying "Cancelling...", until the task has returned.
    void cancel();

    void setTask(const QString& text);
    QString task() const;
    void setAdvice(const QString& text);
    // The counter, for example "12", "of", "240"; empty texts hide it.
    void setCounter(const QString& current, const QString& of, const QString& total);
    QString counter() const;
    // A determinate bar at done of total; a total of 0 gives the running marquee again.
    void setProgress(qint64 done, qint64 total);
    // Empties the task, the counter and the advice line; the bar runs as a marquee again.
    void clearLabels();

signals:
    // The user cancelled: a task on another thread is told at once.
    void cancelled();
    // The task has returned and the window is idle again.
    void taskEnded();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void centreOverOwner();

    QProgressBar* bar_ = nullptr;
    QLabel* advice_ = nullptr;
    QLabel* pleaseWait_ = nullptr;
    QLabel* task_ = nullptr;
    QLabel* current_ = nullptr;
    QLabel* of_ = nullptr;
    QLabel* total_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    State state_ = State::Idle;
    int result_ = ResultNone;
};

}  // namespace kilvar
