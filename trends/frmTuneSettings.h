#pragma once
// "Loop Tuning": one single-loop controller (types 2 to 9) at a time: its PV, SP and output as
// numbers, bars and a three-pen tuning trend; reading and writing its five tuning values over
// the station's bus, its autotune and its setpoint; tuning files. Remembers its place and chart
// in the per-user section "Loop Tuning".
#include "trends/SampleTimer.h"

#include <QMdiSubWindow>

#include <cstdint>

class ChartView;
class InstrLedBar;
class InstrLamp;
class InstrNumberBox;
class InstrSevenSeg;
class InstrSlider;
class ModbusBus;
class QComboBox;
class QLabel;
class QToolBar;
class TuneLink;

class frmTuneSettings : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit frmTuneSettings(ModbusBus& bus, QWidget* parent = nullptr);
    ~frmTuneSettings() override;

    int16_t tuneDeviceIndex = 0;
    QString tuneFilePath;
    double plotTrend = 0;
    int16_t timerCounter = 0;
    double startXAxis = 0.00694444444444444;
    double startYAxis = 100;

    ChartView* iPlotX;
    SampleTimer Timer1;
    QToolBar* Toolbar1;
    QComboBox* ControlTuneSelect;
    QLabel* cName;
    InstrSevenSeg* CPV;
    InstrSevenSeg* CSP;
    InstrNumberBox* SPwrite;
    InstrLamp* AtActivate;
    InstrNumberBox* PBValueX1;
    InstrNumberBox* ResetValueX1;
    InstrNumberBox* RateValueX1;
    InstrNumberBox* CoolPBX1;
    InstrNumberBox* dbX1;
    InstrLedBar* PVbar;
    InstrLedBar* SPbar;
    InstrLedBar* OutBar;
    InstrSlider* valSlide;
    InstrSlider* dateSlide;
    QLabel* statusPanel;  // panel 1 of tuneStatBar
    TuneLink* link;

    // Window load: the device list, the first device chosen; then the remembered settings.
    void loadWindow();
    void applySettings();
    void chooseDevice(int listIndex);
    void setupTuneLimits();
    void readTuneValues();
    void writeTuneValues();
    void showAutotuneState();
    void autotuneClick();
    void setpointCommit(double value);
    void onTick();

    void setupTuneTrend();
    void openTuneFile();
    void saveTuneFile();
    void saveTrendJpeg();
    void printTrend();

    int16_t controllerType() const;
    QString currentFileStatus() const;

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void onReadDone(int16_t device, int16_t type, const QVector<int16_t>& words);
    void onReadFailed(qint16 code);
    void tuneWriteFailed(const QString& why);
    void onZoom(InstrSlider* s, bool xAxis);
    void saveSettings();
    QWidget* m_body = nullptr;
    bool m_tuneWriteAudited = false;  // the values on their way were audited; a failure says so once
};
