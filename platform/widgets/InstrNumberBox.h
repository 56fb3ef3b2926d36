#pragma once
// A number entry: a value between a minimum and a maximum with a number of decimals. The first
// change the user makes begins an edit (beginEdit with the value before it); Enter commits the
// value typed (commit). Setting the value in code is no edit.
#include <QDoubleSpinBox>

class InstrNumberBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit InstrNumberBox(QWidget* parent = nullptr);
    void setPrecision(int decimals) { setDecimals(decimals); }
    int precision() const { return decimals(); }
    void setValueMin(double v) { setMinimum(v); }
    void setValueMax(double v) { setMaximum(v); }

signals:
    void beginEdit(double valueBefore);
    void commit(double value);
    void focusLost();
    void keyPressed(int key);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool m_editing = false;
};
