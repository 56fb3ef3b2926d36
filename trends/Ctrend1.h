#pragma once
// A real-time trend window (one per trend number 1 to 8): its pens sample live tag values from
// tagDatabase on the window's own timer and draw them on a date-and-time chart. Its set-up is
// kept in Defaults/Trend<n>.trn (read on opening, written on closing) and in trend views.
#include "trends/SampleTimer.h"
#include "trends/TrendSampler.h"
#include "trends/trendFile.h"

#include <QMdiSubWindow>

#include <optional>

class ChartView;
class InstrSlider;
class QToolBar;
class QAction;

class Ctrend1 : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit Ctrend1(int16_t number, QWidget* parent = nullptr);

    int16_t formnumber;
    QString tag;  // "Trend<n>", the name the window was opened under
    std::optional<double> TDays, Thours;
    double Tmins = 0;
    double origXAxis = 0.0069;
    double origYAxis = 100;
    TrendSampler sampler;  // pens, plotTrend, timerCounter

    ChartView* iPlotX;
    SampleTimer Timer1;
    QToolBar* Toolbar1;
    InstrSlider* YRTSlider;
    InstrSlider* RTDateSlider;

    double& plotTrend() { return sampler.plotTrend; }
    int16_t& timerCounter() { return sampler.timerCounter; }

    // The pen list: tagDatabase rows in channel order.
    void assignTrendArray(const QVector<int16_t>& rows);
    const QVector<int16_t>& trendArray() const { return sampler.pens; }

    // Reads Defaults/Trend<n>.trn and starts sampling; on a missing or damaged file the window
    // stays empty and says so.
    void loadSettings();
    // Writes the set-up to a file; false (after a message) when it could not be written.
    bool writeArrayData(const QString& FilePath);
    TrendSetupData setupData() const;
    // Applies what a reader took from a file; a view first removes the chart's channels.
    void applyRead(const trendfile::ReadResult& r, bool view);

    void setupTrend();
    void openTrendView();
    void saveTrendView();
    void saveTrendJPG();
    void printTrend();
    void editChartText();

    QString settingsPath() const;
    QString section() const;

signals:
    void closed(int number);

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void onTick();
    void onZoom(InstrSlider* s, bool xAxis);
    void logFailure(const QString& handler, const QString& description, int number);
};
