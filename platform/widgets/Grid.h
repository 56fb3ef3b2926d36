#pragma once
// The grid the logging windows rely on: a table whose cells can be check boxes with a caption
// or push buttons with a face colour, whose cells can be locked, a hidden column, and drawing
// that can be held while many cells change.
#include <QColor>
#include <QTableWidget>

class Grid : public QTableWidget {
    Q_OBJECT
public:
    explicit Grid(QWidget* parent = nullptr);

    // A check box with a caption; state 1 checked, anything else clear.
    void setCheck(int row, int col, int state, const QString& caption = QStringLiteral("On/Off"));
    bool isChecked(int row, int col) const;
    void setText(int row, int col, const QString& text);
    QString text(int row, int col) const;
    // A push button; the face colour is invalid for the system's button face.
    void setButton(int row, int col, const QString& caption, const QColor& face = QColor());
    QColor buttonFace(int row, int col) const;
    // Locked cells cannot be edited or toggled; col -1 is every column.
    void setLocked(int col, bool locked);
    bool isLocked(int row, int col) const;
    // Widths in characters (grown with the font as twips are).
    void setColumnChars(int col, int chars);
    void holdDrawing(bool hold) { setUpdatesEnabled(!hold); }

signals:
    void buttonPressed(int col, int row);
};
