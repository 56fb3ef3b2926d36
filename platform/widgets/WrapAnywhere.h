#pragma once
// A grid column whose texts go on over as many lines as its width needs, a word longer than the
// column broken wherever it must be (a file name, say), so that no text is cut. The row heights
// follow from the size it asks for (QTableView::resizeRowToContents). Marked for the layout
// checks with the property "wrapsAnywhere".
#include <QFontMetricsF>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QtMath>

class WrapAnywhereDelegate : public QStyledItemDelegate {
public:
    explicit WrapAnywhereDelegate(QObject* parent = nullptr);
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Lays the text out in lines of `width`, at word boundaries where it can and inside a word
    // where the word is wider than a line; the height of the lines. (Inline: the layout checks
    // of both programs measure with it.)
    static int layOut(QTextLayout& layout, int width) {
        QTextOption o;
        o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(o);
        const qreal leading = QFontMetricsF(layout.font()).leading();
        qreal y = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            y += leading;
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        return qCeil(y);
    }
    static int textHeight(const QString& text, const QFont& font, int width) {
        QTextLayout layout(text, font);
        return layOut(layout, width);
    }
};
