#pragma once
// "Logging Overview": one row per device switched on when the window opened, its button green
// while the device's log runs, with the data file's name; refreshed every 5 seconds.
#include "core/MdiChild.h"

#include <QTimer>

class Grid;
class QLabel;

class frmLogOv : public MdiChild {
    Q_OBJECT
public:
    frmLogOv();

    Grid* logGrid = nullptr;
    QLabel* pathLab = nullptr;
    QTimer Timer1;  // refresh, 5000 ms

    void refresh();
    // The device button of a grid row: opens that device's log set-up.
    void devicePressed(int row);
    // A click on a file name shows the folder of the device's data files.
    void cellClicked(int col, int row);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void showRow(int row);
};
