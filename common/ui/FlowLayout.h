#pragma once

#include <QLayout>
#include <QList>

namespace kilvar {

// Lays its widgets out in a row at their preferred sizes and carries on in the next row where the
// width runs out, so that a tool row keeps every caption whole in a narrow window. Each row's
// items are centred on the row's height.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int horizontalGap() const;
    int verticalGap() const;
    // Places the items inside rect, or only measures; the height used.
    int arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> items_;
};

}  // namespace kilvar
