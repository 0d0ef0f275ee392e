#include "common/ui/ProgressWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace kilvar {

namespace {

QLabel* placeLabel(QWidget* parent, const QString& name, int left, int top, int width)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(left, top, width, 20);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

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
    setFixedSize(480, 108);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QString::fromLatin1(formStyle));

    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("cxProgressBar1"));
    progressBar_->setGeometry(-1, 0, 485, 55);
    progressBar_->setRange(0, 0);
    progressBar_->setTextVisible(false);

    adviceLabel_ = placeLabel(this, QStringLiteral("LabelDisclaimer"), 40, 58, 436);
    pleaseWaitLabel_ = placeLabel(this, QStringLiteral("Label1"), 40, 81, 62);
    pleaseWaitLabel_->setText(QStringLiteral("Please wait:"));
    taskLabel_ = placeLabel(this, QStringLiteral("LabelUpdateType"), 104, 81, 148);
    countLabel_ = placeLabel(this, QStringLiteral("LabelIndexCount"), 253, 81, 26);
    countLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ofLabel_ = placeLabel(this, QStringLiteral("LabelOf"), 280, 81, 14);
    totalLabel_ = placeLabel(this, QStringLiteral("LabelTotalAddresses"), 294, 81, 52);

    // Small fonts of the desktop would leave the labels cramped; one size that fits the fixed
    // layout keeps the window readable at every scale (Qt scales the whole window).
    QFont font = this->font();
    font.setPointSizeF(8.5);
    for (QLabel* label : {adviceLabel_, pleaseWaitLabel_, taskLabel_, countLabel_, ofLabel_, totalLabel_})
        label->setFont(font);

    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("CancelButton"));
    cancelButton_->setGeometry(349, 78, 75, 24);
    cancelButton_->setAutoDefault(false);
    connect(cancelButton_, &QPushButton::clicked, this, &ProgressWindow::cancel);
}

int ProgressWindow::showModal()
{
    modalResult_ = ResultNone;
    if (QWidget* owner = parentWidget(); owner != nullptr && owner->isVisible()) {
        move(owner->frameGeometry().center() - rect().center());
    } else if (const QScreen* screen = this->screen(); screen != nullptr) {
        move(screen->availableGeometry().center() - rect().center());
    }
    exec();
    return modalResult_;
}

void ProgressWindow::setModalResult(int result)
{
    modalResult_ = result;
    if (result == ResultNone)
        return;
    emit modalResultSet(result);
    if (isVisible())
        done(result);
}

void ProgressWindow::clearLabels()
{
    for (QLabel* label : {ofLabel_, totalLabel_, countLabel_, taskLabel_, adviceLabel_})
        label->clear();
}

void ProgressWindow::cancel()
{
    setModalResult(ResultCancel);
}

}  // namespace kilvar
