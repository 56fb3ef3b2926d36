#pragma once
// "System Digital Values": the value grid of every named tag of the switched-on devices,
// refreshed every second. A double click on a loop setpoint opens its value cell (after the
// profile interlock); a changed value leaving the cell is written to the controller by the
// setpoint write rule. The rows are fixed when the window opens.
#include "core/Failure.h"
#include "core/MdiChild.h"

#include <QTimer>

#include <cstdint>

class QTableView;
class QToolBar;
class DigitalValuesModel;
class SetpointCellDelegate;

class DigitalValues : public MdiChild {
    Q_OBJECT
public:
    DigitalValues();

    // Interlocks per family; each opens the current cell or refuses with its message.
    void profAstrelSpChange(int16_t device, int16_t loop);
    void profTSeriesSpChange(int16_t device);
    void profQuillonSVSpChange(int16_t device);
    void printDigiGrid();

    void Timer1_Timer();
    void digiGrid_DblClick(const QModelIndex& index);
    bool cellOpen() const;

    QToolBar* Toolbar1 = nullptr;
    QTableView* digiGrid = nullptr;
    DigitalValuesModel* model = nullptr;
    QTimer Timer1;

private:
    void openCell();
    void lockGrid();
    // The write of a value typed into tag row r, whose cell showed `shown` when it was opened.
    void endEdit(int r, const QString& shown, const QString& text);
    void logFailure(const char* operation, const Failure& f);

    SetpointCellDelegate* m_delegate = nullptr;
    int m_clickedRow = -1;   // grid row of the last double click
    int m_tagRow = -1;       // its tagDatabase row
    QString m_shownValue;    // the value its cell showed then: the audit's "from"
};
