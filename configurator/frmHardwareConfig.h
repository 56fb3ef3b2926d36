#pragma once
// The configurator's one window: the port choice, seven tabs of grids and loop editors, and
// the File menu. The rules behind it live in HardwareConfig.
#include "configurator/HardwareConfig.h"

#include <QMainWindow>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTreeView;

class frmHardwareConfig : public QMainWindow {
    Q_OBJECT
public:
    explicit frmHardwareConfig(QWidget* parent = nullptr);

    // Opening in a project folder (reads every file).
    void load(const QString& folder);

    HardwareConfig config;

    QLabel* infoLab = nullptr;
    QComboBox* CommSelect = nullptr;
    QTabWidget* setupTab = nullptr;
    QTableView* mainGrid = nullptr;
    QTableView* loopGrid = nullptr;
    QTableView* eventGrid = nullptr;
    QTableView* diGrid = nullptr;
    QTableView* doGrid = nullptr;
    QTableView* almGrid = nullptr;
    QTreeView* screenList = nullptr;
    QLineEdit* pvTagTxt = nullptr;
    QLineEdit* spTagTxt = nullptr;
    QLineEdit* outTagTxt = nullptr;
    QSpinBox* decPosX1 = nullptr;
    QDoubleSpinBox* spLowerX1 = nullptr;
    QDoubleSpinBox* spUpperX1 = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuRestore = nullptr;
    QAction* mnuExit = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* buildLoopTab();
    QTableView* gridView(ConfigGrid& model, int columnWidth);
    void showEditors();

    QLabel* lowerLab = nullptr;
    QLabel* upperLab = nullptr;
    QLabel* spLab = nullptr;
    QLabel* outLab = nullptr;
};
