#pragma once

#include <QStyledItemDelegate>

namespace kilvar {

// Paints the detail trips grid: cell text wrapped onto the lines a row has, with a trailing
// ellipsis where it is still cut, the Work check box, the mark of a corrected trip in its "No" cell,
// a "Map It" button in every row and the
// row's comment as a preview line under its cells. All rows have the same number of text lines
// (the page chooses it from the width), one more line with a comment; the heights are known
// without measuring any text, so a grid of 100,000 trips lays out at once.
class DetailTripsDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int padding = 3;

    explicit DetailTripsDelegate(QObject* parent = nullptr);

    // The height of a row of this many text lines for this font, with or without a comment's
    // preview line.
    static int rowHeight(const QFont& font, int textLines, bool withComment);
    static int mapItButtonWidth(const QFont& font);
    // Where the Map It button of a cell lies.
    static QRect mapItButtonRect(const QRect& cell, const QFont& font, bool withComment = false);
    // Where the check box of a Work cell lies.
    static QRect checkRect(const QStyleOptionViewItem& option, bool withComment);
    // The corrected trip's mark: a corner of its "No" cell this many pixels wide and high.
    static int correctionMarkSize(const QFont& font);
    // The colour of the comment's preview line: the palette's link colour, made readable on its
    // base where a palette leaves it too close.
    static QColor previewColour(const QPalette& palette);

    void setTextLines(int lines) { textLines_ = lines; }
    int textLines() const { return textLines_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    // The Map It button of the row showing this index was clicked, also on a private trip's row,
    // which tells why it has no map.
    void mapItClicked(const QModelIndex& index);
    // The Work box of the row showing this index was clicked: the trip is to be marked the other way.
    void workBoxClicked(const QModelIndex& index);

private:
    void paintText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                   const QRect& area) const;
    void paintCheck(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintCorrectionMark(QPainter* painter, const QStyleOptionViewItem& option) const;
    void paintButton(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintPreview(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintLines(QPainter* painter, const QStyleOptionViewItem& option, bool withComment) const;

    int textLines_ = 1;
};

}  // namespace kilvar
