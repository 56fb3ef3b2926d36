#pragma once
// The contents the chart windows share: a toolbar of small icons across the top, the chart with
// its value slider on its right and its time slider below it; the chart takes the room.
class ChartView;
class InstrSlider;
class QMdiSubWindow;
class QToolBar;

namespace chartwindow {
struct Parts {
    QToolBar* toolbar;
    ChartView* chart;
    InstrSlider* valueSlider;  // vertical, beside the chart
    InstrSlider* timeSlider;   // horizontal, under the chart
};

// Builds the parts and makes them the window's contents.
Parts build(QMdiSubWindow& window);
}  // namespace chartwindow
