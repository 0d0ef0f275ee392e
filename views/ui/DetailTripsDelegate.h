#pragma once

#include <QStyledItemDelegate>

namespace kilvar {

// Paints the detail trips grid: cell text wrapped over two lines with a trailing ellipsis where it
// is cut, the Work check mark, a "Map It" button in every row and the row's comment as a preview
// line under its cells. Rows have one fixed height, so a grid of 100,000 trips lays out at once.
class DetailTripsDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int textLines = 2;

    explicit DetailTripsDelegate(QObject* parent = nullptr);

    // The height of every row for this font.
    static int rowHeight(const QFont& font);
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
    void paintButton(QPainter* painter, const QStyleOptionViewItem& option) const;
    void paintPreview(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintLines(QPainter* painter, const QStyleOptionViewItem& option) const;
};

}  // namespace kilvar
