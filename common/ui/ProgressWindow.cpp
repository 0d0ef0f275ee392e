/*
 * Implements a frameless modal progress dialog that runs a caller's task and reports whether it
 * finished or was cancelled. showModal queues the start callback and repeats exec while isBusy()
 * holds, and the task must call endTask to finish. Cancel, Escape (through reject) and closing the
 * window all go through cancel. cancel only moves Running to Cancelling, records ResultCancel and
 * emits cancelled, and a later endTask keeps that result. The label setters and setProgress update
 * the counter, the advice and the bar while the task runs.
 */
#include "common/ui/ProgressWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace kilvar {

namespace {

// The layout's measures at the standard font: the bar's height, the left edge of the texts, the
// room right of Cancel.
constexpr int barHeight = 55;
constexpr int textLeft = 40;
constexpr int rightRoom = 40;

QLabel* label(QWidget* parent, const QString& name, const QString& text = {})
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// The style sheet is applied to the whole dialog; its type selector writes the namespaced class
// name with -- in place of ::, as Qt style sheets require.
const char* const formStyle = R"(
kilvar--ProgressWindow {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfdff, stop:1 #e4eef8);
    border: 1px solid #5b7fa6;
}
QProgressBar {
    border: none;
    background: #dbe9f6;
}
QProgressBar::chunk {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #87ceeb, stop:1 #1e5bd6);
}
QLabel { color: #1d2b3a; }
)";

}  // namespace

ProgressWindow::ProgressWindow(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TProgressForm"));
    setWindowTitle(QStringLiteral("GPS Data Downloading..."));
    setModal(true);
    // Needed so that the style sheet's background and border paint on this QDialog.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QString::fromLatin1(formStyle));
    buildLayout();
    connect(cancelButton_, &QPushButton::clicked, this, &ProgressWindow::cancel);
}

// The bar across the top, the advice line under it, then "Please wait:", the task, the counter and
// Cancel in one row. The window keeps the standard 480 by 108 and grows where a larger font needs
// the room.
void ProgressWindow::buildLayout()
{
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("cxProgressBar1"));
    bar_->setFixedHeight(barHeight);
    bar_->setTextVisible(false);
    // A 0 to 0 range shows a busy bar until setProgress gives real counts.
    bar_->setRange(0, 0);

    advice_ = label(this, QStringLiteral("LabelDisclaimer"));
    pleaseWait_ = label(this, QStringLiteral("Label1"), QStringLiteral("Please wait:"));
    task_ = label(this, QStringLiteral("LabelUpdateType"));
    current_ = label(this, QStringLiteral("LabelIndexCount"));
    current_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    of_ = label(this, QStringLiteral("LabelOf"));
    total_ = label(this, QStringLiteral("LabelTotalAddresses"));
    // Room for four digits each, so that the row does not shift while the counter runs.
    const int digits = fontMetrics().horizontalAdvance(QStringLiteral("0000"));
    current_->setMinimumWidth(digits);
    total_->setMinimumWidth(digits);
    task_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Downloading Trip Data...")));

    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("CancelButton"));
    // Not auto-default, so pressing Enter does not trigger Cancel.
    cancelButton_->setAutoDefault(false);
    cancelButton_->setMinimumWidth(75);

    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(pleaseWait_);
    row->addWidget(task_, 1);
    row->addWidget(current_);
    row->addWidget(of_);
    row->addWidget(total_);
    row->addSpacing(4);
    row->addWidget(cancelButton_);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(textLeft, 2, rightRoom, 4);
    texts->setSpacing(1);
    texts->addWidget(advice_);
    texts->addLayout(row);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // SetMinimumSize keeps the window at least at its layout's minimum, so longer texts or a
    // larger font make it grow.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(bar_);
    layout->addLayout(texts);
    layout->addStretch(1);
    setMinimumSize(layoutSize);
    resize(layoutSize);
}

int ProgressWindow::showModal(const std::function<void()>& start)
{
    // A second call while a task runs returns at once without starting anything.
    if (isBusy())
        return ResultNone;
    state_ = State::Running;
    result_ = ResultNone;
    cancelButton_->setEnabled(true);
    // Resized on every run, because labels left from an earlier run may need more room than
    // layoutSize.
    resize(layoutSize.expandedTo(minimumSizeHint()));
    centreOverOwner();
    // The single-shot timer fires only once exec's event loop runs, so the task starts with the
    // window already shown.
    if (start)
        QTimer::singleShot(0, this, start);
    // Something else may hide the window; it shows again until the task has returned.
    do {
        exec();
    } while (isBusy());
    return result_;
}

void ProgressWindow::centreOverOwner()
{
    if (QWidget* owner = parentWidget(); owner != nullptr && owner->isVisible()) {
        // Centres on the owner's frame, or on the screen's available area when there is no visible
        // owner.
        move(owner->frameGeometry().center() - rect().center());
    } else if (const QScreen* screen = this->screen(); screen != nullptr) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void ProgressWindow::endTask(int result)
{
    if (!isBusy())
        return;
    // A cancel already recorded wins: endTask(ResultOk) after a cancel still returns ResultCancel;
    // any other value counts as success.
    if (result == ResultCancel)
        result_ = ResultCancel;
    else if (result_ != ResultCancel)
        result_ = ResultOk;
    state_ = State::Idle;
    cancelButton_->setEnabled(true);
    emit taskEnded();
    // done ends a running exec with the result; a hidden window is not in exec, so nothing is
    // closed.
    if (isVisible())
        done(result_);
}

void ProgressWindow::cancel()
{
    // Only a running task can be cancelled, so repeated clicks, or a close while Cancelling, do
    // nothing.
    if (state_ != State::Running)
        return;
    state_ = State::Cancelling;
    result_ = ResultCancel;
    task_->setText(QStringLiteral("Cancelling..."));
    // Stays disabled until endTask or the next showModal enables it again.
    cancelButton_->setEnabled(false);
    emit cancelled();
}

void ProgressWindow::reject()
{
    cancel();
}

void ProgressWindow::closeEvent(QCloseEvent* event)
{
    // The close is refused: the window stays until the task ends, which cancel asks for.
    event->ignore();
    cancel();
}

void ProgressWindow::setTask(const QString& text)
{
    task_->setText(text);
}

QString ProgressWindow::task() const
{
    return task_->text();
}

void ProgressWindow::setAdvice(const QString& text)
{
    advice_->setText(text);
    if (isVisible())
        resize(size().expandedTo(minimumSizeHint()));
}

void ProgressWindow::setCounter(const QString& current, const QString& of, const QString& total)
{
    current_->setText(current);
    of_->setText(of);
    total_->setText(total);
}

QString ProgressWindow::counter() const
{
    // Joined with spaces and trimmed, so empty parts at the ends leave no stray spaces: "3", "of",
    // "" gives "3 of".
    return QStringList{current_->text(), of_->text(), total_->text()}.join(QLatin1Char(' ')).trimmed();
}

void ProgressWindow::setProgress(qint64 done, qint64 total)
{
    // A total of zero or less shows the busy bar.
    if (total <= 0) {
        bar_->setRange(0, 0);
        return;
    }
    // QProgressBar counts in int; large counts are scaled down to its range.
    constexpr qint64 steps = 10000;
    // Scaled to at most 10000 steps: 2500 of 50000 gives range 10000 and value 500, while totals
    // up to 10000 are shown exactly.
    const qint64 range = std::min(total, steps);
    bar_->setRange(0, static_cast<int>(range));
    bar_->setValue(static_cast<int>(std::clamp<qint64>(done, 0, total) * range / total));
}

void ProgressWindow::clearLabels()
{
    setCounter({}, {}, {});
    task_->clear();
    advice_->clear();
    bar_->setRange(0, 0);
}

}  // namespace kilvar
