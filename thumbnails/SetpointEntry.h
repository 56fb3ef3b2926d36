#pragma once
// The numeric entry that opens over a panel's setpoint. The first change the user makes after
// opening (or after a commit) begins an edit; Enter, or a step of the arrow keys, commits the
// value. The mouse wheel changes nothing.
// Enter and the loss of the focus hide the entry. Setting the value in code is no edit.
#include <QDoubleSpinBox>

class SetpointEntry : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit SetpointEntry(QWidget* parent = nullptr);

    QString tagText;  // the tagDatabase row being edited, in decimal

    // Show with a value set in code and take the focus.
    void open(double value);

signals:
    void beginEdit(double valueBefore);
    void commit(double value);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void stepBy(int steps) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void begin();
    void commitNow();

    bool m_editing = false;
    double m_before = 0;
};
