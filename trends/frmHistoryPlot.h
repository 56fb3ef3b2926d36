#pragma once
// "Historical Trend Plot": a chart of columns taken from a data file, with zoom sliders, the
// trend set-up, a data cursor, a title, JPEG and print. One instance; the data-file viewer
// fills it through showHistoryPlot (historyPlotData.h).
#include <QMdiSubWindow>

class ChartView;
class InstrSlider;
class QToolBar;

class frmHistoryPlot : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit frmHistoryPlot(QWidget* parent = nullptr);

    double historyXspan = 0.0069;
    double historyYspan = 100;
    ChartView* iPlotX;
    InstrSlider* YSlider;
    InstrSlider* DateSlider;
    QToolBar* Toolbar1;

    void setupHistTrend();
    void saveJpeg();
    void printTrend();
    void editChartText();

    static constexpr int kWidthTw = 8130, kHeightTw = 5055;
    static const QString& section();

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void onZoom(InstrSlider* s, bool xAxis);
};
