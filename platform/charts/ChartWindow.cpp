/*
 * Lays a chart window's body out on a two-column grid and returns plain pointers to its four
 * widgets; the body, and with it the widgets, becomes the subwindow's child at setWidget.
 */
#include "platform/charts/ChartWindow.h"

#include "platform/charts/ChartView.h"
#include "platform/widgets/InstrSlider.h"

#include <QGridLayout>
#include <QMdiSubWindow>
#include <QToolBar>

namespace chartwindow {
Parts build(QMdiSubWindow& window) {
    auto* body = new QWidget;
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(4, 2, 4, 4);
    grid->setSpacing(2);
    Parts p{};
    p.toolbar = new QToolBar;
    p.toolbar->setIconSize(QSize(16, 16));  // the chart keeps the height
    p.chart = new ChartView;
    p.valueSlider = new InstrSlider(Qt::Vertical);
    p.timeSlider = new InstrSlider(Qt::Horizontal);
    grid->addWidget(p.toolbar, 0, 0, 1, 2);
    grid->addWidget(p.chart, 1, 0);
    grid->addWidget(p.valueSlider, 1, 1);
    grid->addWidget(p.timeSlider, 2, 0);
    // Only row 1 and column 0 stretch, so extra room goes to the chart's cell.
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);
    window.setWidget(body);
    return p;
}
}  // namespace chartwindow
