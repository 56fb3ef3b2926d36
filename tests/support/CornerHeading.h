#pragma once
// What a table shows in its corner cell, above the row heads, as a user sees it: the ink drawn
// there. Header-only so that the configurator's tests can use it too.
#include "platform/widgets/GridCorner.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QTableView>

// The bounding box of the dark pixels (text) drawn in the corner; empty when the corner is
// hidden or bare.
inline QRect cornerInk(QTableView* view) {
    auto* corner = view->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (!corner || !corner->isVisible() || corner->width() <= 0) return {};
    const QImage img = corner->grab().toImage();
    QRect ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 96) ink |= QRect(x, y, 1, 1);
    return ink;
}

// The heading the corner holds when it shows it whole: drawn as wide as the text, inside the
// cell with room on both sides. Empty otherwise.
inline QString cornerHeading(QTableView* view) {
    const QString text = gridcorner::text(view);
    const QRect ink = cornerInk(view);
    if (text.isEmpty() || ink.isEmpty()) return {};
    auto* corner = view->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    const int wide = QFontMetrics(corner->font()).tightBoundingRect(text).width();
    if (qAbs(ink.width() - wide) > 3 || ink.left() < 1 || ink.right() > corner->width() - 2) return {};
    return text;
}
