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

    cxProgressBar1 = new QProgressBar(this);
    cxProgressBar1->setObjectName(QStringLiteral("cxProgressBar1"));
    cxProgressBar1->setGeometry(-1, 0, 485, 55);
    cxProgressBar1->setRange(0, 0);
    cxProgressBar1->setTextVisible(false);

    LabelDisclaimer = placeLabel(this, QStringLiteral("LabelDisclaimer"), 40, 58, 436);
    Label1 = placeLabel(this, QStringLiteral("Label1"), 40, 81, 62);
    Label1->setText(QStringLiteral("Please wait:"));
    LabelUpdateType = placeLabel(this, QStringLiteral("LabelUpdateType"), 104, 81, 148);
    LabelIndexCount = placeLabel(this, QStringLiteral("LabelIndexCount"), 253, 81, 26);
    LabelIndexCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelOf = placeLabel(this, QStringLiteral("LabelOf"), 280, 81, 14);
    LabelTotalAddresses = placeLabel(this, QStringLiteral("LabelTotalAddresses"), 294, 81, 52);

    // Small fonts of the desktop would leave the labels cramped; one size that fits the fixed
    // layout keeps the window readable at every scale (Qt scales the whole window).
    QFont font = this->font();
    font.setPointSizeF(8.5);
    for (QLabel* label :
         {LabelDisclaimer, Label1, LabelUpdateType, LabelIndexCount, LabelOf, LabelTotalAddresses})
        label->setFont(font);

    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(349, 78, 75, 24);
    CancelButton->setAutoDefault(false);
    connect(CancelButton, &QPushButton::clicked, this, &ProgressWindow::CancelButtonClick);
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
    for (QLabel* label : {LabelOf, LabelTotalAddresses, LabelIndexCount, LabelUpdateType, LabelDisclaimer})
        label->clear();
}

void ProgressWindow::CancelButtonClick()
{
    setModalResult(ResultCancel);
}

}  // namespace kilvar
