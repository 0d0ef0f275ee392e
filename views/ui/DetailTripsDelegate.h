#pragma once

#include <QStyledItemDelegate>

namespace kilvar {

// Paints the detail trips grid: cell text on one line with a trailing ellipsis where it is cut,
// the Work check mark, a "Map It" button in every row that has a map and the row's comment as a
// preview line under its cells. A row is one line high, two with a comment; the heights are
// known without measuring any text, so a grid of 100,000 trips lays out at once.
class DetailTripsDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit DetailTripsDelegate(QObject* parent = nullptr);

    // The height of a row for this font, with or without a comment's preview line.
    static int rowHeight(const QFont& font, bool withComment);
    static int mapItButtonWidth(const QFont& font);
    // Where the Map It button of a cell lies.
    static QRect mapItButtonRect(const QRect& cell, const QFont& font);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    // The Map It button of the row showing this index was clicked.
    void mapItClicked(const QModelIndex& index);

private:
    void paintText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                   const QRect& area) const;
    void paintCheck(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                    const QRect& area) const;
    void paintButton(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintPreview(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintLines(QPainter* painter, const QStyleOptionViewItem& option, bool withComment) const;
};

}  // namespace kilvar
