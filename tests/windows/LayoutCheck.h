/*
 * Measures the visible widgets of a Qt window against the space their texts, rows and frames need,
 * and returns each shortfall as a line of text. faults() walks the window and its descendants and
 * hands them to checkWidget(), which goes by widget type and passes item views on to checkView()
 * and checkHeader(). forEachPage() brings up tab pages one after another and calls back for each,
 * so that a caller can check pages hidden at first. Findings gather in the `out` list passed down,
 * and nothing is kept between calls. Sizes are those of the moment, so settle() must run after a
 * resize.
 */
#pragma once
// Looks at a window as it stands and lists what an operator would find cut off: a text wider
// than its control, a combo narrower than its longest item, a heading wider than its column, a
// toolbar button pushed into the overflow menu, a grid without room for rows, a control lying
// outside its parent. Used by the station's and the configurator's window tests; Qt only.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QMenuBar>

#include "platform/widgets/WrapAnywhere.h"

#include <functional>

namespace layoutcheck {

struct Options {
    // Holds for short and empty views too: a grid with one row must still have room for this many.
    int minRows = 4;             // rows every grid and list has room for
    bool allColumns = true;      // every column of a grid shows without scrolling sideways
    bool cellTexts = true;       // the texts in a grid's cells show whole
    // Takes effect for table views only; the column check of tree views doesn't look at it.
    QStringList scrollSideways;  // grids (by object name) whose columns may scroll sideways
};

// Class name plus object name, if set. Two unnamed widgets of one class with the same shortfall
// give the same line, which faults() then lists once.
inline QString nameOf(const QWidget* w) {
    QString n = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) n += QLatin1Char(' ') + w->objectName();
    return n;
}

inline QString plain(QString t) {
    // A doubled ampersand stands for a real one, so it is parked as \x01 while the single mnemonic
    // marks are removed: "Save && &Close" becomes "Save & Close".
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return t;
}

// Width of the widest line, since only line breaks in the text split it here. Blanks at the ends
// of a line don't count.
inline int textWidth(const QFontMetrics& fm, const QString& t) {
    int w = 0;
    for (const QString& line : t.split(QLatin1Char('\n'))) w = qMax(w, fm.horizontalAdvance(line.trimmed()));
    return w;
}

// A widget that belongs to the inside of another control (its line edit, arrows, scroll bars).
inline bool partOfControl(const QWidget* w, const QWidget* top) {
    // Goes up to and including `top`, so the inside of a control counts as such even when that
    // control is the window being checked.
    for (const QWidget* p = w->parentWidget(); p && p != top->parentWidget(); p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QTabBar*>(p) ||
            qobject_cast<const QScrollBar*>(p) || qobject_cast<const QHeaderView*>(p))
            return true;
    // Qt gives such names to helper widgets it creates itself, for example the overflow button of
    // a toolbar.
    return w->objectName().startsWith(QStringLiteral("qt_"));
}

// Inside a scrolled viewport: its place follows the scrolling, not the window.
inline bool inScrolledArea(const QWidget* w, const QWidget* top) {
    // Looks for an ancestor that is the viewport of its scroll area. A widget beside the viewport,
    // or the viewport itself, is not scrolled and still has to lie within its parent.
    for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()))
            if (area->viewport() == p) return true;
    return false;
}

inline void checkHeader(const QHeaderView* h, QStringList& out) {
    if (!h->isVisible() || !h->model()) return;
    const QFontMetrics fm(h->font());
    const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    const int n = h->count();
    for (int i = 0; i < n; ++i) {
        // Sections are addressed by logical index throughout, so headings stay paired with their
        // sizes even after columns were moved.
        if (h->isSectionHidden(i)) continue;
        const QString t = h->model()->headerData(i, h->orientation(), Qt::DisplayRole).toString();
        if (t.isEmpty()) continue;
        const int need = textWidth(fm, t) + margin;
        // A horizontal heading has its own width but shares the header's height; for a vertical
        // one it is the other way round, as with `haveH` below.
        const int have = h->orientation() == Qt::Horizontal ? h->sectionSize(i) : h->width();
        // One pixel of shortfall is let pass, here and in most of the checks that follow, so
        // rounding alone reports nothing.
        if (have + 1 < need)
            out << QStringLiteral("%1: heading \"%2\" needs %3 px, has %4").arg(nameOf(h->parentWidget()), t).arg(need).arg(have);
        // Two headings split by a line break need two font heights. Wrapping by the header itself
        // isn't counted on.
        const int lines = int(t.count(QLatin1Char('\n'))) + 1;
        const int haveH = h->orientation() == Qt::Horizontal ? h->height() : h->sectionSize(i);
        if (haveH + 1 < lines * fm.height())
            out << QStringLiteral("%1: heading \"%2\" needs %3 px high, has %4").arg(nameOf(h->parentWidget()), t).arg(lines * fm.height()).arg(haveH);
    }
}

inline void checkView(const QAbstractItemView* v, const Options& o, QStringList& out) {
    QAbstractItemModel* m = v->model();
    if (!m) return;
    const QFontMetrics fm(v->font());
    const int vpH = v->viewport()->height(), vpW = v->viewport()->width();
    const QString name = nameOf(v);
    if (auto* t = qobject_cast<const QTableView*>(v)) {
        checkHeader(t->horizontalHeader(), out);
        checkHeader(t->verticalHeader(), out);
        const QHeaderView* vh = t->verticalHeader();
        int shown = 0, y = 0;
        // Goes by visual position and turns it into the logical row, so rows are added up in the
        // order they appear. Only rows that fit whole count: with 30 px rows in a 100 px viewport,
        // three are shown and the fourth ends the loop.
        for (int r = vh->logicalIndex(0), i = 0; i < vh->count(); r = vh->logicalIndex(++i)) {
            if (t->isRowHidden(r)) continue;
            y += t->rowHeight(r);
            if (y > vpH) break;
            ++shown;
        }
        if (shown < vh->count() - vh->hiddenSectionCount()) {
            // rows beyond the ones shown: enough must show
            if (shown < o.minRows) out << QStringLiteral("%1: shows %2 of %3 rows").arg(name).arg(shown).arg(m->rowCount());
        } else {
            // All rows fit, so the space left over is counted in further rows of the smaller of
            // the last row's height and the default. Two 20 px rows in 100 px give 2 + 60 / 20 =
            // 5. An empty grid goes by the default height, and qMax keeps the divisor above zero.
            const int rowH = vh->count() ? qMax(1, t->rowHeight(vh->logicalIndex(vh->count() - 1))) : vh->defaultSectionSize();
            const int room = shown + (vpH - y) / qMax(1, qMin(rowH, vh->defaultSectionSize()));
            if (room < o.minRows) out << QStringLiteral("%1: room for %2 rows").arg(name).arg(room);
        }
        // Only the first 200 rows are looked at, here and in the cell checks, so a shortfall
        // further down isn't listed.
        for (int r = 0; r < m->rowCount() && r < 200; ++r)
            if (!t->isRowHidden(r) && t->rowHeight(r) > 0 && t->rowHeight(r) + 1 < fm.height())
                out << QStringLiteral("%1: row %2 is %3 px high, its text needs %4").arg(name).arg(r).arg(t->rowHeight(r)).arg(fm.height());
        const QHeaderView* hh = t->horizontalHeader();
        if (o.allColumns && !o.scrollSideways.contains(v->objectName()) && hh->length() > vpW + 1)
            out << QStringLiteral("%1: columns need %2 px, the grid shows %3").arg(name).arg(hh->length()).arg(vpW);
        if (o.cellTexts) {
            // Qt's styles inset a cell's text on both sides by the focus margin plus one pixel.
            const int pad = 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1);
            for (int c = 0; c < m->columnCount(); ++c) {
                if (t->isColumnHidden(c)) continue;
                for (int r = 0; r < m->rowCount() && r < 200; ++r) {
                    // A cell holding a widget shows that widget instead of its text, and faults()
                    // measures the widget by itself.
                    if (t->isRowHidden(r) || t->indexWidget(m->index(r, c))) continue;
                    const QModelIndex ix = m->index(r, c);
                    const QString text = ix.data(Qt::DisplayRole).toString();
                    if (text.isEmpty()) continue;
                    QFont f = v->font();
                    // A cell may bring its own font, and bold text needs more width than the
                    // view's font would suggest.
                    if (ix.data(Qt::FontRole).canConvert<QFont>()) f = ix.data(Qt::FontRole).value<QFont>();
                    const QFontMetrics cfm(f);
                    int need = textWidth(cfm, text) + pad;
                    if (ix.data(Qt::CheckStateRole).isValid()) need += v->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6;
                    // An icon takes its set width plus a gap, or 20 px if the view has no icon
                    // size set.
                    if (!ix.data(Qt::DecorationRole).isNull()) need += v->iconSize().isValid() ? v->iconSize().width() + 4 : 20;
                    // A column may break a word wherever it must (its delegate says so).
                    const QAbstractItemDelegate* d = v->itemDelegateForColumn(c);
                    const bool anywhere = d && d->property("wrapsAnywhere").toBool();
                    // Text that can wrap is judged by the height it needs at the column's width. A
                    // single word can't wrap, unless the delegate breaks words anywhere, so it
                    // falls to the plain width test below.
                    if (t->wordWrap() && (text.contains(QLatin1Char(' ')) || anywhere)) {
                        const int h = anywhere ? WrapAnywhereDelegate::textHeight(text, f, t->columnWidth(c) - pad)
                                               : cfm.boundingRect(QRect(0, 0, t->columnWidth(c) - pad, 10000), Qt::TextWordWrap, text).height();
                        if (h > t->rowHeight(r) + 1)
                            out << QStringLiteral("%1: cell (%2,%3) \"%4\" needs %5 px high, has %6").arg(name).arg(r).arg(c).arg(text).arg(h).arg(t->rowHeight(r));
                        // A word goes on over lines only where it has blanks.
                        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                            if (!anywhere && cfm.horizontalAdvance(word) + pad > t->columnWidth(c) + 1)
                                out << QStringLiteral("%1: cell (%2,%3) word \"%4\" needs %5 px, has %6")
                                           .arg(name).arg(r).arg(c).arg(word).arg(cfm.horizontalAdvance(word) + pad).arg(t->columnWidth(c));
                    } else if (need > t->columnWidth(c) + 1) {
                        out << QStringLiteral("%1: cell (%2,%3) \"%4\" needs %5 px, has %6").arg(name).arg(r).arg(c).arg(text).arg(need).arg(t->columnWidth(c));
                    }
                }
            }
        }
        return;
    }
    if (auto* tv = qobject_cast<const QTreeView*>(v)) {
        if (!tv->isHeaderHidden()) checkHeader(tv->header(), out);
        const int rows = m->rowCount();
        // The first row stands for all the others. An empty list is measured by the font height
        // plus 2 px.
        const int rowH = rows ? qMax(1, tv->sizeHintForRow(0)) : fm.height() + 2;
        // Without a parent index the model counts top-level items only, so the texts of child
        // items aren't measured either.
        if (vpH / rowH < o.minRows) out << QStringLiteral("%1: room for %2 rows of %3").arg(name).arg(vpH / rowH).arg(rows);
        if (o.allColumns && !tv->isHeaderHidden() && tv->header()->length() > vpW + 1)
            out << QStringLiteral("%1: columns need %2 px, the list shows %3").arg(name).arg(tv->header()->length()).arg(vpW);
        if (o.cellTexts)
            for (int c = 0; c < m->columnCount(); ++c) {
                if (tv->isColumnHidden(c)) continue;
                // A single column without a heading is given the whole viewport, whatever its
                // section size.
                const int colW = m->columnCount() == 1 && tv->isHeaderHidden() ? vpW : tv->columnWidth(c);
                for (int r = 0; r < rows && r < 200; ++r) {
                    const QModelIndex ix = m->index(r, c);
                    const QString text = ix.data(Qt::DisplayRole).toString();
                    if (text.isEmpty()) continue;
                    // Top-level items stand one indentation step to the right when the root has
                    // expanders: a 90 px text with 20 px indentation needs 90 + 8 + 20 = 118.
                    int need = textWidth(fm, text) + 8 + (c == 0 ? tv->indentation() * (tv->rootIsDecorated() ? 1 : 0) : 0);
                    if (ix.data(Qt::CheckStateRole).isValid()) need += v->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6;
                    if (!ix.data(Qt::DecorationRole).isNull()) need += tv->iconSize().isValid() ? tv->iconSize().width() + 4 : 20;
                    if (need > colW + 1)
                        out << QStringLiteral("%1: item (%2,%3) \"%4\" needs %5 px, has %6").arg(name).arg(r).arg(c).arg(text).arg(need).arg(colW);
                }
            }
        return;
    }
    if (auto* l = qobject_cast<const QListView*>(v)) {
        const int rows = m->rowCount();
        const int rowH = rows ? qMax(1, l->sizeHintForRow(0)) : fm.height() + 2;
        // A short list still needs the full room: with 2 rows and minRows 4 the bound is min(4,
        // max(2, 4)) = 4.
        if (vpH / rowH < qMin(o.minRows, qMax(rows, o.minRows)))
            out << QStringLiteral("%1: room for %2 rows of %3").arg(name).arg(vpH / rowH).arg(rows);
        if (o.cellTexts)
            for (int r = 0; r < rows && r < 200; ++r) {
                // A list view shows one column of its model, which need not be the first.
                const QModelIndex ix = m->index(r, l->modelColumn());
                const QString text = ix.data(Qt::DisplayRole).toString();
                if (text.isEmpty() || l->isRowHidden(r)) continue;
                int need = textWidth(fm, text) + 8;
                if (ix.data(Qt::CheckStateRole).isValid()) need += v->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6;
                if (!ix.data(Qt::DecorationRole).isNull()) need += l->iconSize().isValid() ? l->iconSize().width() + 4 : 20;
                if (need > vpW + 1) out << QStringLiteral("%1: item \"%2\" needs %3 px, has %4").arg(name, text).arg(need).arg(vpW);
            }
    }
}

inline void checkWidget(QWidget* w, QWidget* top, const Options& o, QStringList& out) {
    const QString name = nameOf(w);
    const QFontMetrics fm(w->font());
    if (auto* l = qobject_cast<QLabel*>(w)) {
        const QString t = l->text();
        // Rich text is left out, and so is automatic text that Qt may take for rich.
        if (!t.isEmpty() && l->textFormat() != Qt::RichText && !(l->textFormat() == Qt::AutoText && Qt::mightBeRichText(t))) {
            const QSize hint = l->sizeHint();
            if (l->wordWrap()) {
                // A wrapped label can grow downwards, so what counts is the height it needs at its
                // present width. Without wrapping both sides of the size hint must fit.
                const int h = l->heightForWidth(l->width());
                if (h > l->height() + 1) out << QStringLiteral("%1 \"%2\": needs %3 px high, has %4").arg(name, t).arg(h).arg(l->height());
            } else {
                if (hint.width() > l->width() + 1) out << QStringLiteral("%1 \"%2\": needs %3 px, has %4").arg(name, t).arg(hint.width()).arg(l->width());
                if (hint.height() > l->height() + 1)
                    out << QStringLiteral("%1 \"%2\": needs %3 px high, has %4").arg(name, t).arg(hint.height()).arg(l->height());
            }
        }
    } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        // Both types derive from QAbstractButton, so the cast holds. Their size hint already
        // includes the indicator beside the text.
        auto* b = static_cast<QAbstractButton*>(w);
        if (!b->text().isEmpty() && b->sizeHint().width() > b->width() + 1)
            out << QStringLiteral("%1 \"%2\": needs %3 px, has %4").arg(name, plain(b->text())).arg(b->sizeHint().width()).arg(b->width());
        if (!b->text().isEmpty() && fm.height() > b->height() + 1)
            out << QStringLiteral("%1 \"%2\": needs %3 px high, has %4").arg(name, plain(b->text())).arg(fm.height()).arg(b->height());
    } else if (auto* b = qobject_cast<QPushButton*>(w)) {
        if (!b->text().isEmpty()) {
            // The size hint isn't used here because styles pad it and give it a minimum width; a
            // narrower button can still show its text whole.
            int need = textWidth(fm, plain(b->text())) + 8;
            if (!b->icon().isNull()) need += b->iconSize().width() + 4;
            if (b->menu()) need += b->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, b);
            if (need > b->width() + 1) out << QStringLiteral("%1 \"%2\": needs %3 px, has %4").arg(name, plain(b->text())).arg(need).arg(b->width());
            const int lines = int(b->text().count(QLatin1Char('\n'))) + 1;
            if (lines * fm.height() > b->height() + 1)
                out << QStringLiteral("%1 \"%2\": needs %3 px high, has %4").arg(name, plain(b->text())).arg(lines * fm.height()).arg(b->height());
        }
    } else if (auto* b = qobject_cast<QToolButton*>(w)) {
        // An icon-only button never shows its text, so a long text is no shortfall there.
        if (!b->text().isEmpty() && b->toolButtonStyle() != Qt::ToolButtonIconOnly && b->sizeHint().width() > b->width() + 1)
            out << QStringLiteral("%1 \"%2\": needs %3 px, has %4").arg(name, plain(b->text())).arg(b->sizeHint().width()).arg(b->width());
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        if (!g->title().isEmpty()) {
            QStyleOptionGroupBox opt;
            opt.initFrom(g);
            opt.text = g->title();
            opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            // The check box pushes the title to the right, so the style must know of it before it
            // is asked where the title begins.
            if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
            const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
            const int need = label.left() + fm.horizontalAdvance(plain(g->title())) + 2;
            if (need > g->width() + 1)
                out << QStringLiteral("%1 \"%2\": title needs %3 px, has %4").arg(name, plain(g->title())).arg(need).arg(g->width());
        }
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        int widest = 0;
        QString longest;
        const QFontMetrics cfm(c->font());
        // An editable combo may show a text that isn't in its list, and the placeholder shows
        // while nothing is chosen, so both are measured along with the items.
        QStringList texts{c->currentText(), c->placeholderText()};
        for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
        for (const QString& text : texts) {
            const int tw = cfm.horizontalAdvance(text);
            if (tw > widest) widest = tw, longest = text;
        }
        if (widest > 0) {
            QStyleOptionComboBox opt;
            opt.initFrom(c);
            opt.editable = c->isEditable();
            opt.frame = c->hasFrame();
            // The style adds the frame and the arrow to the widest text, and the amount can depend
            // on whether the combo is editable.
            const int need = c->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(widest, cfm.height()), c).width();
            if (need > c->width() + 1) out << QStringLiteral("%1: item \"%2\" needs %3 px, has %4").arg(name, longest).arg(need).arg(c->width());
        }
        if (cfm.height() + 2 > c->height() + 1) out << QStringLiteral("%1: needs %2 px high, has %3").arg(name).arg(cfm.height() + 2).arg(c->height());
    } else if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) {
        // This hint is worked out from the texts at both ends of the range, so the box must be
        // wide enough for values it doesn't show at the moment.
        const QSize hint = s->minimumSizeHint();
        if (hint.width() > s->width() + 1) out << QStringLiteral("%1 \"%2\": needs %3 px, has %4").arg(name, s->text()).arg(hint.width()).arg(s->width());
        if (fm.height() + 2 > s->height() + 1) out << QStringLiteral("%1: needs %2 px high, has %3").arg(name).arg(fm.height() + 2).arg(s->height());
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (fm.height() + 2 > e->height() + 1) out << QStringLiteral("%1: needs %2 px high, has %3").arg(name).arg(fm.height() + 2).arg(e->height());
        // Only a read-only field has to show its text whole; in an editable one the text scrolls
        // with the cursor.
        if (e->isReadOnly() && !e->text().isEmpty() && fm.horizontalAdvance(e->text()) + 8 > e->width() + 1)
            out << QStringLiteral("%1 \"%2\": needs %3 px, has %4").arg(name, e->text()).arg(fm.horizontalAdvance(e->text()) + 8).arg(e->width());
    } else if (auto* tb = qobject_cast<QTabBar*>(w)) {
        const int space = tb->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tb);
        for (int i = 0; i < tb->count(); ++i) {
            int need = fm.horizontalAdvance(plain(tb->tabText(i))) + space;
            if (!tb->tabIcon(i).isNull()) need += tb->iconSize().width() + 4;
            if (tb->isTabVisible(i) && tb->tabRect(i).width() + 1 < need)
                out << QStringLiteral("%1: tab \"%2\" needs %3 px, has %4").arg(name, plain(tb->tabText(i))).arg(need).arg(tb->tabRect(i).width());
        }
        // The tool buttons directly inside a tab bar are its scroll arrows, which Qt shows when
        // the tabs don't fit.
        for (auto* arrow : tb->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
            if (arrow->isVisible()) out << QStringLiteral("%1: tabs scroll").arg(name);
    } else if (auto* mb = qobject_cast<QMenuBar*>(w)) {
        // Qt's own name for the button that opens the overflow menu. The search gives null when
        // there is none.
        if (auto* ext = mb->findChild<QWidget*>(QStringLiteral("qt_menubar_ext_button")); ext && ext->isVisible())
            out << QStringLiteral("%1: menus pushed into the overflow menu").arg(name);
    } else if (auto* bar = qobject_cast<QToolBar*>(w)) {
        if (auto* ext = bar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button")); ext && ext->isVisible())
            out << QStringLiteral("%1: buttons pushed into the overflow menu").arg(name);
    }
    // Stands outside the chain above because item views aren't among its types. A header is an
    // item view too, but matches no branch of checkView(); its headings are measured with the
    // table or tree that owns it.
    if (auto* v = qobject_cast<QAbstractItemView*>(w)) checkView(v, o, out);

    // Every control lies inside its parent (and so inside its window).
    if (w != top && !partOfControl(w, top) && !inScrolledArea(w, top) && !w->isWindow()) {
        // Parent rectangle and geometry share the parent's coordinates. In a parent 200 px wide, a
        // control at x 150 with width 60 ends at 210 and is listed.
        const QRect inParent = w->parentWidget()->rect();
        const QRect g = w->geometry();
        if (!inParent.adjusted(-1, -1, 1, 1).contains(g))
            out << QStringLiteral("%1: lies outside its parent %2 (%3,%4 %5x%6 in %7x%8)")
                       .arg(name, nameOf(w->parentWidget()))
                       .arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
                       .arg(inParent.width()).arg(inParent.height());
    }
}

// The faults of the window as it stands (only what is visible).
inline QStringList faults(QWidget* top, const Options& o = {}) {
    QStringList out;
    QList<QWidget*> all{top};
    all += top->findChildren<QWidget*>();
    for (QWidget* w : all) {
        // Visibility is asked relative to `top`, so a window not yet on screen can be checked as
        // well. Child windows of their own and widgets without any area are passed over.
        if (w != top && (!w->isVisibleTo(top) || w->isWindow() || w->size().isEmpty())) continue;
        // Together with the next test this leaves out the inner parts of controls, line edits
        // included, because they are measured with the control that owns them.
        if (w != top && partOfControl(w, top) && !qobject_cast<QLineEdit*>(w)) continue;
        if (qobject_cast<QLineEdit*>(w) && partOfControl(w, top)) continue;
        checkWidget(w, top, o, out);
    }
    // The caption shows whole in the title bar, beside the frame's buttons.
    if (!top->windowTitle().isEmpty() && !(top->windowFlags() & Qt::FramelessWindowHint) && top->windowType() != Qt::SplashScreen) {
        // A window manager's title font is often bold.
        QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
        titleFont.setBold(!qobject_cast<QMdiSubWindow*>(top));
        const QFontMetrics fm(titleFont);
        // The close button is counted always, the other two by their flags. With all three the
        // caption needs its text width plus 3 x 22 + 40 = 106 px.
        const int buttonCount = 1 + bool(top->windowFlags() & Qt::WindowMinimizeButtonHint) + bool(top->windowFlags() & Qt::WindowMaximizeButtonHint);
        const int need = fm.horizontalAdvance(top->windowTitle()) + buttonCount * 22 + 40;
        if (need > top->width() + 1)
            out << QStringLiteral("%1: caption \"%2\" needs %3 px, has %4").arg(nameOf(top), top->windowTitle()).arg(need).arg(top->width());
    }
    // The window itself fits its MDI area when it is a child window.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(top); sub && sub->mdiArea()) {
        // A child window's geometry is relative to the area's viewport, so the two compare
        // directly. No pixel of tolerance applies here.
        const QRect area = sub->mdiArea()->viewport()->rect();
        if (!area.contains(sub->geometry()))
            out << QStringLiteral("%1: window %2x%3 at %4,%5 does not fit the main window's %6x%7")
                       .arg(nameOf(top)).arg(sub->width()).arg(sub->height()).arg(sub->x()).arg(sub->y()).arg(area.width()).arg(area.height());
    }
    out.removeDuplicates();
    return out;
}

// Lets the layouts answer what just changed (a resize asks for more layouts in turn).
inline void settle() {
    // Handling one layout request can post the next, from the parent down to its children, so a
    // single round could leave inner widgets at their old size.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The tab controls inside `scope` that no other tab control inside it holds.
inline QList<QTabWidget*> outerTabs(QWidget* scope) {
    QList<QTabWidget*> out;
    for (QTabWidget* t : scope->findChildren<QTabWidget*>()) {
        bool nested = false;
        // The climb stops short of `scope`, so a tab control sitting on a page of `scope` still
        // counts as an outer one. Nested ones are reached later, through the recursion in
        // visitPages().
        for (QWidget* p = t->parentWidget(); p && p != scope; p = p->parentWidget())
            if (qobject_cast<QTabWidget*>(p)) nested = true;
        if (!nested) out << t;
    }
    return out;
}

// Shows each page of the tab controls in `scope` in turn (nested ones too), visiting each.
inline void visitPages(QWidget* top, QWidget* scope, const QString& prefix, const std::function<void(const QString&)>& visit) {
    // A page may itself be a tab control.
    auto* self = qobject_cast<QTabWidget*>(scope);
    // When the page handed down is itself a tab control, it is the only one to go through here,
    // since a search among its children would miss it.
    for (QTabWidget* tabs : self && scope != top ? QList<QTabWidget*>{self} : outerTabs(scope)) {
        if (!tabs->isVisibleTo(top)) continue;
        // Remembered so that the control can be put back, leaving the window as it was for the tab
        // controls that follow.
        const int was = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabEnabled(i) || !tabs->isTabVisible(i)) continue;
            // Makes the tab's text fit for a file name: "Alarm && Log" becomes "Alarm & Log" and
            // then "Alarm-Log".
            QString tag = plain(tabs->tabText(i)).simplified();
            tag.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
            const QString name = prefix + QStringLiteral("_") + (tabs->objectName().isEmpty() ? QStringLiteral("tab") : tabs->objectName()) +
                                 QStringLiteral("-") + tag;
            // The page already showing was covered by the caller's visit and isn't visited twice.
            // Its nested tab controls are still walked, under the unchanged prefix.
            if (i != was) {
                tabs->setCurrentIndex(i);
                settle();
                visit(name);
            }
            // Must happen while page `i` is showing, because tab controls on a hidden page are
            // skipped.
            visitPages(top, tabs->widget(i), i == was ? prefix : name, visit);
        }
        tabs->setCurrentIndex(was);
        settle();
    }
}

// Every state of the window worth looking at: as it opens, then each page of each tab control
// shown in turn. `visit` gets a suffix naming the page ("" for the window as it opens).
inline void forEachPage(QWidget* top, const std::function<void(const QString&)>& visit) {
    // Has to come before the pages, since visitPages() leaves out those showing at the start.
    visit(QString());
    visitPages(top, top, QString(), visit);
}

// Saves a picture of the window under $KESTOVA_SHOTS (when set) as <name>.png.
inline void shoot(QWidget* top, const QString& name) {
    const QString folder = qEnvironmentVariable("KESTOVA_SHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    // grab() renders the widget itself, so other windows in front of it don't get into the
    // picture.
    top->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace layoutcheck
