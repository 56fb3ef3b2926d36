#pragma once
// "Trend Scaling Setup": one modal dialog that sets the scales, colours, time span and pens of a
// real-time trend window, the historical plot or the tuning trend. The opener fills it from its
// chart; OK checks the scale and applies the dialog to that chart by the rules of its kind
// (guiCls::curTrendForm: "RTPlot", "History Plot" or "Loop Tuning"). Every opening makes a fresh
// dialog.
#include <QDialog>
#include <QPointer>

#include <array>
#include <cstdint>

class ChartView;
class Ctrend1;
class frmTuneSettings;
class InstrNumberBox;
class QComboBox;
class QPushButton;
class ColorSample;

class TrendSetup : public QDialog {
    Q_OBJECT
public:
    explicit TrendSetup(QWidget* parent = nullptr);

    // Open the dialog modal for one chart (the opener has checked its right).
    static void openFor(Ctrend1& w);
    static void openFor(ChartView& historyChart, QWidget* owner);
    static void openFor(frmTuneSettings& w);

    void fillFromTrend(Ctrend1& w);
    void fillFromHistory(ChartView& chart);
    void fillFromTune(frmTuneSettings& w);

    void okButton();
    void cancelButton();
    // Cancel, and Escape alike: the window's sampling starts again.
    void reject() override;

    InstrNumberBox* TrendZeroAnalog;
    InstrNumberBox* TrendSpanAnalog;
    InstrNumberBox* YminorTicks;
    ColorSample* YcolorLabel;
    InstrNumberBox* TrendDaysAnalog;
    InstrNumberBox* TrendHoursAnalog;
    InstrNumberBox* TrendMinutesAnalog;
    InstrNumberBox* XminorTicks;
    ColorSample* XcolorLabel;
    QComboBox* XscaleFormat;
    ColorSample* BgColorLabel;
    std::array<QComboBox*, 12> PenAssign{};
    std::array<ColorSample*, 12> PenClr{};
    std::array<QPushButton*, 12> PenClrBtn{};
    std::array<InstrNumberBox*, 12> PWidth{};

    QPointer<Ctrend1> rtTarget;
    QPointer<frmTuneSettings> tuneTarget;
    QPointer<ChartView> histPlotobj;
    int16_t frmNumberPassed = 0;

private:
    void fillCommon(const ChartView& c);
    void fillFixedPens(const ChartView& c);
    bool setupRTPlot();
    void setupHistoryPlot();
    bool setupTunePlot();
    double xSpanDays() const;
};
