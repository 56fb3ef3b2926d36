#pragma once
// Column widths and heights of the grids and lists. Widths are given in characters of the layout
// font (a digit of Tahoma 8.25) and grow with the application's font as twips do; a heading
// always shows whole; a grid can keep room for all its columns, so that none lies off to the
// right at its window's smallest size, and for a number of rows.
class QAbstractItemView;
class QHeaderView;

namespace gridfit {
// Pixels of n characters.
int chars(double n);
// Widens each section that is narrower than its heading needs.
void headingsWhole(QHeaderView& h);
// The grid or list is never narrower than all its columns: each as wide as it is now but the
// last, which takes what room is left and is at least `lastMinPx` wide (by default its own width,
// not the room it was stretched into), and never narrower than its heading. Call again after the
// columns change; a second fit of the same columns changes nothing.
void showAllColumns(QAbstractItemView& v, int lastMinPx = -1);
// The grid or list is never lower than its heading and `rows` rows.
void keepRows(QAbstractItemView& v, int rows);
}  // namespace gridfit
