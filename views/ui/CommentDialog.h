#pragma once

#include <QDialog>
#include <QPlainTextEdit>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kilvar {

// The comment's memo: one paragraph of at most maxCommentLength characters. Enter confirms the
// dialog instead of starting a line, pasted line breaks become blanks, and Tab moves on.
class CommentMemo : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit CommentMemo(QWidget* parent = nullptr);

signals:
    void confirmed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    int room() const;
    void keepWithinLimit();
};

// The "Comment / Note" dialog (TCommentForm): the trip's description line, the comment's memo and
// "Keep comment". Created once at start and reused; centred on its owner.
class CommentDialog : public QDialog {
    Q_OBJECT

public:
    explicit CommentDialog(QWidget* owner = nullptr);

    // Shows the dialog modally for one trip: its caption and description line, the text the memo
    // opens with and the state of "Keep comment". True when it was closed with OK.
    bool editComment(const QString& caption, const QString& description, const QString& comment,
                     bool keepComment);

    QString comment() const;
    bool keepComment() const;

    QLineEdit* descriptionBox_ = nullptr;  // MemoDescription
    CommentMemo* memo_ = nullptr;          // Memo
    QCheckBox* keepCommentCheck_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString caption_;
    QString description_;
};

}  // namespace kilvar
