#pragma once
// A grid column whose texts go on over as many lines as its width needs, a word longer than the
// column broken wherever it must be (a file name, say), so that no text is cut. The row heights
// follow from the size it asks for (QTableView::resizeRowToContents). Marked for the layout
// checks with the property "wrapsAnywhere".
#include <QStyledItemDelegate>

class WrapAnywhereDelegate : public QStyledItemDelegate {
public:
    explicit WrapAnywhereDelegate(QObject* parent = nullptr);
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The height of `text` laid out so in lines of `width` pixels.
    static int textHeight(const QString& text, const QFont& font, int width);
};
