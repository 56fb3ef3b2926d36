/*
 * Puts a heading text into the corner button of a table view. setText stores the text on the view,
 * hands it to a painter object owned by the button, widens the row heads to fit and asks for a
 * repaint. The painter filters the button's events and draws the paint event itself as a header
 * section.
 */
#include "platform/widgets/GridCorner.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>
#include <QStyleOptionHeader>
#include <QStylePainter>
#include <QTableView>

namespace {
const char* const kProperty = "cornerText";

// Paints the corner as one header section with the heading in it.
class CornerPainter : public QObject {
public:
    explicit CornerPainter(QAbstractButton* corner) : QObject(corner), m_corner(corner) { corner->installEventFilter(this); }
    QString text;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o != m_corner || e->type() != QEvent::Paint) return false;
        QStyleOptionHeader opt;
        opt.initFrom(m_corner);
        // Built afresh in place of the state from initFrom, so that hover and focus do not show in
        // the corner.
        QStyle::State state = QStyle::State_None;
        if (m_corner->isEnabled()) state |= QStyle::State_Enabled;
        if (m_corner->isActiveWindow()) state |= QStyle::State_Active;
        if (m_corner->isDown()) state |= QStyle::State_Sunken;
        opt.state = state;
        opt.rect = m_corner->rect();
        opt.position = QStyleOptionHeader::OnlyOneSection;
        opt.text = text;
        opt.textAlignment = Qt::AlignCenter;
        QStylePainter p(m_corner);
        p.drawControl(QStyle::CE_Header, opt);
        // Stops the event here; otherwise the button would paint itself over the heading.
        return true;
    }

private:
    QAbstractButton* m_corner;
};

QAbstractButton* cornerOf(QTableView* view) {
    return view->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
}
}  // namespace

namespace gridcorner {
void setText(QTableView* view, const QString& text) {
    // Stored before the corner is looked for, so text() returns it even when the view has no such
    // button.
    view->setProperty(kProperty, text);
    QAbstractButton* corner = cornerOf(view);
    if (!corner) return;
    auto* painter = corner->findChild<CornerPainter*>(QString(), Qt::FindDirectChildrenOnly);
    if (!painter) painter = new CornerPainter(corner);
    painter->text = text;
    QHeaderView* rows = view->verticalHeader();
    const int margin = rows->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, rows);
    // A text 50 pixels wide with a margin of 4 asks for 50 + 16 = 66. The minimum is only ever
    // raised, so a shorter text later keeps the wider row heads.
    const int wanted = rows->fontMetrics().horizontalAdvance(text) + 4 * margin;
    if (rows->minimumWidth() < wanted) rows->setMinimumWidth(wanted);
    corner->update();
}

QString text(const QTableView* view) { return view->property(kProperty).toString(); }
}  // namespace gridcorner
