/*
 * Holds the modal dialog that edits a trip's comment and keep-comment choice, and the memo field
 * it uses. CommentMemo keeps its text to one line of at most maxCommentLength characters in three
 * ways: refusing printable keys that do not fit, trimming pasted or dropped text to the room left,
 * and a textChanged check that rewrites whatever else gets in. Return or Enter in the memo accepts
 * the dialog instead of breaking a line. editComment loads the texts and runs exec, after which
 * the caller reads comment() and keepComment(); caption and description reach the widgets only in
 * showEvent.
 */
#include "views/ui/CommentDialog.h"

#include "views/TripComment.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace kilvar {

namespace {

constexpr int maxLength = static_cast<int>(maxCommentLength);

QString oneLine(QString text)
{
    // CR LF is replaced first so that one line break gives one space, not two: "a\r\nb" becomes "a
    // b".
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    text.replace(QChar::LineSeparator, QLatin1Char(' '));
    return text;
}

QLabel* label(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}

}  // namespace

CommentMemo::CommentMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("Memo"));
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    const int lines = 4;
    // Four text lines, plus the frame and the document margin on both top and bottom.
    setFixedHeight(fontMetrics().lineSpacing() * lines + 2 * frameWidth() +
                   static_cast<int>(2 * document()->documentMargin()));
    // Whatever way text arrives (typing, input methods, undo), it stays within the limit.
    connect(this, &QPlainTextEdit::textChanged, this, &CommentMemo::keepWithinLimit);
}

int CommentMemo::room() const
{
    // The selection counts as free, since typing replaces it: at limit 255 with 250 characters and
    // 3 selected, room is 8.
    return maxLength - static_cast<int>(toPlainText().size()) +
           static_cast<int>(textCursor().selectedText().size());
}

void CommentMemo::keyPressEvent(QKeyEvent* event)
{
    // Enter never reaches the editor, so no line break is ever typed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit confirmed();
        return;
    }
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint();
    // Only printable text is measured, so Backspace, arrows and shortcuts still pass; accepting
    // the event drops the keystroke without passing it on to the dialog.
    if (printable && typed.size() > room()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CommentMemo::insertFromMimeData(const QMimeData* source)
{
    if (source == nullptr || !source->hasText())
        return;
    // Line breaks become spaces before trimming; the max keeps a negative room from reaching
    // left().
    insertPlainText(oneLine(source->text()).left(std::max(room(), 0)));
}

void CommentMemo::keepWithinLimit()
{
    const QString text = toPlainText();
    const QString kept = oneLine(text).left(maxLength);
    // An unchanged text returns at once, leaving the edit as it was.
    if (kept == text)
        return;
    // setPlainText fires textChanged again; without the blocker this handler would re-enter
    // itself.
    const QSignalBlocker blocker(this);
    // setPlainText moves the cursor, so its old place is restored, clamped: at 280 in a text cut
    // to 255 it goes to 255.
    const int position = std::min(textCursor().position(), static_cast<int>(kept.size()));
    setPlainText(kept);
    QTextCursor cursor = textCursor();
    cursor.setPosition(position);
    setTextCursor(cursor);
}

CommentDialog::CommentDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("CommentForm"));
    setWindowTitle(QStringLiteral("Comment / Note"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    descriptionBox_ = new QLineEdit(this);
    descriptionBox_->setObjectName(QStringLiteral("MemoDescription"));
    descriptionBox_->setReadOnly(true);
    descriptionBox_->setFrame(false);
    // Read-only, flat and painted like the window, the description looks like a label but can
    // still be selected; click focus keeps Tab from stopping on it.
    descriptionBox_->setFocusPolicy(Qt::ClickFocus);
    QPalette flat = descriptionBox_->palette();
    flat.setColor(QPalette::Base, flat.color(QPalette::Window));
    descriptionBox_->setPalette(flat);

    memo_ = new CommentMemo(this);
    keepCommentCheck_ = new QCheckBox(QStringLiteral("Keep comment"), this);
    keepCommentCheck_->setObjectName(QStringLiteral("KeepComment"));
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("OKButton"));
    // Enter in the other widgets also presses OK.
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel Coment"), this);
    cancelButton_->setObjectName(QStringLiteral("CancelButton"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label(QStringLiteral("Trip Description:"), this));
    layout->addWidget(descriptionBox_);
    layout->addSpacing(6);
    layout->addWidget(label(QStringLiteral("Comment:"), this));
    layout->addWidget(memo_);
    auto* limit = label(QStringLiteral("(Max 255 characters)"), this);
    limit->setEnabled(false);
    layout->addWidget(limit);
    auto* row = new QHBoxLayout;
    row->addWidget(keepCommentCheck_);
    row->addStretch(1);
    row->addWidget(okButton_);
    row->addWidget(cancelButton_);
    layout->addLayout(row);
    // A fixed size makes the dialog follow its size hint, so it widens with the description box.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(memo_, &CommentMemo::confirmed, this, &QDialog::accept);
}

bool CommentDialog::editComment(const QString& caption, const QString& description, const QString& comment,
                                bool keepComment)
{
    caption_ = caption;
    description_ = description;
    // The description's own width plus 12 pixels, at least 420, so the whole description shows.
    const int textWidth = descriptionBox_->fontMetrics().horizontalAdvance(description) + 12;
    descriptionBox_->setMinimumWidth(std::max(textWidth, 420));
    memo_->setPlainText(comment);
    memo_->moveCursor(QTextCursor::End);
    keepCommentCheck_->setChecked(keepComment);
    // True only when OK or Enter in the memo accepted the dialog.
    return exec() == QDialog::Accepted;
}

QString CommentDialog::comment() const
{
    // The memo as edited, also after Cancel; the caller decides by editComment's result.
    return memo_->toPlainText();
}

bool CommentDialog::keepComment() const
{
    return keepCommentCheck_->isChecked();
}

// The texts of the trip go in as the dialog becomes active; the memo is where the user types.
void CommentDialog::showEvent(QShowEvent* event)
{
    setWindowTitle(caption_);
    descriptionBox_->setText(description_);
    // A long description shows from its start.
    descriptionBox_->setCursorPosition(0);
    memo_->setFocus(Qt::OtherFocusReason);
    QDialog::showEvent(event);
}

}  // namespace kilvar
