// Every window that draws a chart, opened over the demo project as the operator opens it, with
// none to as many pens as it can have, named with the longest tag names the configurator allows,
// at its default, smallest and widest sizes with its timers running, at the usual and a larger
// font size: the station stays up, the
// legend shows every pen whole above the plot area, no text runs into another or past the
// chart's edge, a time axis shows at least two labels and every marker stands inside the frame.
#include "astrel/frm_MainFacePlate.h"
#include "astrel/profileCls.h"
#include "core/fileIoCls.h"
#include "platform/charts/ChartView.h"
#include "profilers/frmProfiler.h"
#include "profilers/frmSVseries.h"
#include "profilers/frmTseries.h"
#include "platform/charts/ChartColumns.h"
#include "support/ChartReading.h"
#include "trends/Ctrend1.h"
#include "trends/frmHistoryPlot.h"
#include "trends/frmTuneSettings.h"
#include "trends/historyPlotData.h"
#include "trends/trendFile.h"
#include "platform/files/TextFile.h"
#include "windows/StationWindows.h"

#include <QPointer>
#include <QTabWidget>

class ChartWindowsTest;

namespace {

// Brings the tab of that caption to the front, as a click on it does.
void showTab(QWidget* w, const QString& caption) {
    for (QTabWidget* tabs : w->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i).remove(QLatin1Char('&')) == caption) tabs->setCurrentIndex(i);
}

struct Shown {
    QMdiSubWindow* window = nullptr;
    QCustomPlot* plot = nullptr;
    int legendLines = 0;  // the pens the legend lists
    bool timeAxis = false;
};

struct ChartWindow {
    const char* name;
    QVector<int> pens;  // the pen counts it is opened with
    std::function<Shown(ChartWindowsTest&, int pens)> open;
};
void PrintTo(const ChartWindow& w, std::ostream* os) { *os << w.name; }

// The longest name the configurator takes for a tag at this offset of its device: 20 characters
// for a PV or a monitor point, 22 for a loop's SP or %Out; of the widest letter, told apart by
// their ends.
QString longestName(int offset, int k) {
    const int length = offset < 45 && offset % 3 != 0 ? 22 : 20;
    const QString n = QString::number(k);
    return QString(length - n.size(), QLatin1Char('W')) + n;
}

}  // namespace

class ChartWindowsTest : public StationWindowsTest, public ::testing::WithParamInterface<ChartWindow> {
public:
    Services& station() { return *services; }
    frmMain& mainWindow() { return *main; }
    template <class W>
    W* open(const char* item) {
        trigger(item);
        return child<W>();
    }

    // Every named tag of the switched-on devices gets the longest name of its kind, every device
    // the longest device name, and every tag a wide live value; the tag rows, in row order.
    QVector<int16_t> longNames() {
        commsCls& c = *services->comms;
        ctrlDataCls& d = *services->ctrlData;
        QVector<int16_t> rows;
        for (int dev = 0; dev < kDevices; ++dev) {
            if (!d.controllerOn[size_t(dev)]) continue;
            d.deviceNames[size_t(dev)] = QString(20, QLatin1Char('W'));
            for (int o = 0; o < kTagsPerDevice; ++o) {
                const int row = d.valPos[size_t(dev)] + o;
                if (c.tag(tagcol::DeviceOn, row).toInt() != 1 || c.tag(tagcol::TagName, row).toString().isEmpty()) continue;
                c.tag(tagcol::TagName, row) = longestName(o, int(rows.size()) + 1);
                c.tag(tagcol::LiveValue, row) = -3276.7;
                rows << int16_t(row);
            }
        }
        return rows;
    }

    // The first switched-on device of a type family.
    int device(const std::function<bool(int)>& ofType) const {
        const ctrlDataCls& d = *services->ctrlData;
        for (int dev = 0; dev < kDevices; ++dev)
            if (d.controllerOn[size_t(dev)] && ofType(d.controllerType[size_t(dev)])) return dev;
        return -1;
    }
};

namespace {

using T = ChartWindowsTest;

Shown trend(T& t, int number, int pens) {
    // The settings file the trend opens with: pens sampled every 100 ms, a channel each, titled
    // with its tag's name as the set-up dialog writes it.
    const QVector<int16_t> rows = t.longNames();
    if (rows.isEmpty()) return {};
    TrendSetupData d;
    d.mins = 1;
    d.intervalMs = 100;
    d.xSpan = 1 / 1440.0;
    for (int i = 0; i < pens; ++i) {
        const int16_t row = rows[i % rows.size()];
        d.pens << row;
        const int32_t colours[] = {255, 65280, 65535, 16711935, 16776960, 33023};
        d.channels << TrendChannelSpec{t.station().comms->tag(tagcol::TagName, row).toString(), colours[i % 6], 2};
    }
    textfile::writeLines(t.station().fileIo->projectPath(QStringLiteral("/Defaults/Trend%1.trn").arg(number)), trendfile::write(d));
    auto* w = t.open<Ctrend1>(QStringLiteral("mnuTrend%1").arg(number).toLatin1().constData());
    if (!w) return {};
    return {w, w->iPlotX->plot(), pens, true};
}

const ChartWindow kWindows[] = {
    {"Trend1", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 33}, [](T& t, int n) { return trend(t, 1, n); }},
    {"Trend2", {0, 5, 12, 33}, [](T& t, int n) { return trend(t, 2, n); }},
    {"Trend3", {0, 5, 12, 33}, [](T& t, int n) { return trend(t, 3, n); }},
    {"Trend4", {0, 5, 12, 33}, [](T& t, int n) { return trend(t, 4, n); }},
    {"Trend5", {0, 5, 12, 33}, [](T& t, int n) { return trend(t, 5, n); }},
    {"Trend6", {0, 5, 12, 33}, [](T& t, int n) { return trend(t, 6, n); }},
    {"Trend7", {0, 5, 12, 33}, [](T& t, int n) { return trend(t, 7, n); }},
    {"Trend8", {0, 5, 12, 33}, [](T& t, int n) { return trend(t, 8, n); }},
    {"HistoryPlot",
     {0, 1, 5, 12, 60},
     [](T& t, int n) -> Shown {
         // A day of rows every ten minutes, a column per logged tag.
         HistoryPlotData d;
         d.title = QStringLiteral("Current File is ") + QString(40, QLatin1Char('W')) + QStringLiteral(".csv");
         std::vector<double> times;
         for (int r = 0; r <= 144; ++r) times.push_back(46000 + r / 144.0);
         std::vector<std::vector<double>> columns;
         for (int c = 0; c < n; ++c) {
             d.columnTitles << longestName(0, c + 1);
             std::vector<double> col;
             for (int r = 0; r <= 144; ++r) col.push_back(20 + c + 5 * std::sin(r / 10.0));
             columns.push_back(std::move(col));
         }
         // The operator messages, one on the first row and one on the last.
         d.columnTitles << QStringLiteral("Operator Message");
         columns.push_back(std::vector<double>(times.size(), qQNaN()));
         d.notes.push_back({n, times.front(), QStringLiteral("Batch started")});
         d.notes.push_back({n, times.back(), QStringLiteral("File stopped by Ann")});
         d.columns = std::make_shared<ChartColumns>(std::move(times), std::move(columns));
         frmHistoryPlot* w = showHistoryPlot(*t.mainWindow().mdiArea, d);
         return {w, w->iPlotX->plot(), 0, true};
     }},
    {"LoopTuning",
     {3},
     [](T& t, int) -> Shown {
         t.longNames();
         auto* w = t.open<frmTuneSettings>("mnuTune");
         if (!w) return {};
         return {w, w->iPlotX->plot(), 3, true};
     }},
    {"SchedulePlot",
     {0, 1, 2, 3, 4, 5, 6, 7, 15},
     [](T& t, int loops) -> Shown {
         t.longNames();
         const int dev = t.device([](int type) { return type == 0; });
         if (dev < 0) return {};
         // The device's first `loops` loops in use, each PV named as long as it may be.
         commsCls& c = *t.station().comms;
         const int first = t.station().ctrlData->valPos[size_t(dev)];
         for (int l = 0; l < 15; ++l) {
             c.tag(tagcol::DeviceOn, first + 3 * l) = 1;
             c.tag(tagcol::TagName, first + 3 * l) = l < loops ? longestName(0, l + 1) : QString();
         }
         auto* w = t.open<frm_MainFacePlate>("mnuChamberView");
         if (!w) return {};
         profileCls& m = *t.station().profile;
         m.setStageCount(3);
         for (int s = 1; s <= 3; ++s) {
             m.setProfileDataArray(astrel::stp::Hours, s, s);
             for (int l = 0; l < loops; ++l) m.setProfileDataArray(astrel::stp::FirstLoopSp + l, s, 100 * s + l);
         }
         showTab(w, QStringLiteral("Schedules"));
         w->schedButton(frm_MainFacePlate::TogglePlot);
         return {w, w->ProfPlotx1->plot(), std::min(loops, 7), false};
     }},
    {"TSeriesProfilePlot",
     {1},
     [](T& t, int) -> Shown {
         t.longNames();
         auto* w = t.open<frmTseries>("mnuProfiler");
         if (!w) return {};
         showTab(w, QStringLiteral("Profile Entry"));
         w->toolbarClicked(frmProfiler::TogglePlot);
         return {w, w->ProfPlotx1, 1, false};
     }},
    {"SVProfilePlot",
     {1, 2},
     [](T& t, int loops) -> Shown {
         t.longNames();
         const int dev = t.device([](int type) { return type == 18; });
         if (dev < 0) return {};
         t.station().ctrlData->devSetup[size_t(dev)][0] = int16_t(loops);
         auto* w = t.open<frmSVseries>("mnuSVProfiler");
         if (!w) return {};
         showTab(w, QStringLiteral("Profile Entry"));
         w->toolbarClicked(frmProfiler::TogglePlot);
         return {w, w->ProfPlotx1, loops, false};
     }},
};

// The markers of every trace that has them, whole inside the plot area.
QStringList markersOutside(QCustomPlot& plot) {
    QStringList out;
    const QRect area = plot.axisRect()->rect();
    for (int g = 0; g < plot.graphCount(); ++g) {
        QCPGraph* graph = plot.graph(g);
        if (graph->scatterStyle().isNone()) continue;
        const double r = graph->scatterStyle().size() / 2;
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
            if (std::isnan(it->value) || !graph->keyAxis()->range().contains(it->key)) continue;
            const QPointF p(graph->keyAxis()->coordToPixel(it->key), graph->valueAxis()->coordToPixel(it->value));
            if (!QRectF(area).adjusted(r, r, -r, -r).contains(p))
                out << QStringLiteral("point (%1, %2) of trace %3 at the frame").arg(it->key).arg(it->value).arg(g);
        }
    }
    return out;
}

}  // namespace

TEST_P(ChartWindowsTest, EveryPenCanBeReadAtEverySize) {
    const ChartWindow& cw = GetParam();
    QSize usual;  // the default size at the usual font: a larger font keeps the window's size
    for (double scale : {1.0, 1.5})
    for (int pens : cw.pens) {
        // At the larger font: the fewest, five, twelve and the most pens.
        if (scale > 1 && pens != cw.pens.first() && pens != cw.pens.last() && pens != 5 && pens != 12) continue;
        const chartreading::FontScale font(scale);
        const Shown s = cw.open(*this, pens);
        ASSERT_TRUE(s.window && s.plot) << cw.name << " with " << pens << " pens did not open";
        if (!usual.isValid()) usual = s.window->size();
        const QPointer<QMdiSubWindow> window = s.window;
        const QSize area = main->mdiArea->viewport()->size();
        const std::pair<const char*, QSize> sizes[] = {{"default", usual}, {"smallest", QSize(1, 1)}, {"widest", area}};
        for (const auto& [what, size] : sizes) {
            if (size == area) s.window->move(0, 0);  // the whole area
            s.window->resize(size);
            // The window's own timers sample and redraw meanwhile; the legend shows the newest
            // values, renewed once a second, from the first size on.
            QTest::qWait(size == sizes[0].second ? 1100 : 300);
            ASSERT_TRUE(window) << cw.name << " with " << pens << " pens went away";
            layoutcheck::shoot(s.window, QStringLiteral("%1_%2pens_%3%4")
                                             .arg(QString::fromLatin1(cw.name))
                                             .arg(pens)
                                             .arg(QString::fromLatin1(what))
                                             .arg(scale > 1 ? QStringLiteral("_largefont") : QString()));
            QStringList faults = chartreading::unreadable(*s.plot, s.legendLines, s.timeAxis);
            faults += markersOutside(*s.plot);
            EXPECT_TRUE(faults.isEmpty()) << cw.name << " with " << pens << " pens, fonts at " << scale << ", at its " << what << " size "
                                          << s.window->width() << "x" << s.window->height() << ":\n  "
                                          << faults.join(QStringLiteral("\n  ")).toStdString();
        }
        s.window->resize(sizes[0].second);  // the next opening starts at the default size again
        s.window->close();
        delete window.data();
    }
}

INSTANTIATE_TEST_SUITE_P(Station, ChartWindowsTest, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<ChartWindow>& i) { return std::string(i.param.name); });
