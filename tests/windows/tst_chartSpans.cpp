// The time labels of a trend at every span its settings can give, from one minute to twice the
// longest span of the set-up (the time slider's zoom out), at every width from the window's
// default up, in each date format of the set-up, at the usual and a larger font size, with none,
// five and twelve pens of the longest names: at least two labels, none running into another text or past the chart's edge, wherever
// the ticks fall as the trend scrolls. Read from what the chart draws.
#include "core/fileIoCls.h"
#include "platform/charts/ChartView.h"
#include "platform/files/TextFile.h"
#include "platform/widgets/Twips.h"
#include "support/ChartReading.h"
#include "trends/Ctrend1.h"
#include "trends/trendFile.h"
#include "windows/StationWindows.h"

class ChartSpansTest : public StationWindowsTest, public ::testing::WithParamInterface<std::tuple<const char*, double>> {};

namespace {
constexpr double kMinute = 1 / 1440.0;
// One minute up to 7 days 23 hours 59 minutes, the longest the set-up takes, and twice that.
const double kSpans[] = {1 * kMinute,  2 * kMinute,  3 * kMinute,  5 * kMinute,  7 * kMinute,   10 * kMinute, 15 * kMinute,
                         25 * kMinute, 40 * kMinute, 1.0 / 24,     1.5 / 24,     2.5 / 24,      4.0 / 24,     7.0 / 24,
                         10.0 / 24,    16.0 / 24,    1,            1.5,          2,             3,            4,
                         5,            6,            7,            8 - kMinute,  8,             10,           12,
                         14,           16 - 2 * kMinute};
// Where the ticks fall within the axis: the axis' start moved by these parts of its span.
const double kPhases[] = {0, 0.07, 0.19, 0.43};
}  // namespace

TEST_P(ChartSpansTest, AtLeastTwoTimeLabelsAtEverySpanAndWidth) {
    const QString format = QString::fromLatin1(std::get<0>(GetParam()));
    const chartreading::FontScale font(std::get<1>(GetParam()));
    commsCls& c = *services->comms;
    QVector<int16_t> named;
    for (int row = 0; row < kTagRows && named.size() < 12; ++row)
        if (c.tag(tagcol::DeviceOn, row).toInt() == 1 && !c.tag(tagcol::TagName, row).toString().isEmpty()) named << int16_t(row);
    ASSERT_EQ(named.size(), 12) << "the demo has twelve named tags";
    QStringList faults;
    for (int pens : {0, 5, 12}) {
        TrendSetupData d;
        d.intervalMs = 100;
        d.format = format;
        for (int i = 0; i < pens; ++i) {
            const QString name = QString(22, QLatin1Char('W'));
            c.tag(tagcol::TagName, named[i]) = name;
            c.tag(tagcol::LiveValue, named[i]) = -3276.7;
            d.pens << named[i];
            d.channels << TrendChannelSpec{name, 255, 1};
        }
        textfile::writeLines(services->fileIo->projectPath(QStringLiteral("/Defaults/Trend1.trn")), trendfile::write(d));
        trigger("mnuTrend1");
        Ctrend1* w = child<Ctrend1>();
        ASSERT_TRUE(w);
        QCustomPlot& plot = *w->iPlotX->plot();
        // The default size, which a larger font keeps.
        const QSize first(twips::toPx(7380), twips::toPx(3930));
        const int widest = main->mdiArea->viewport()->width();
        for (int width = first.width(); width <= widest; width = width == widest ? widest + 1 : std::min(widest, width + 110)) {
            w->resize(width, first.height());
            QTest::qWait(width == first.width() ? 1100 : 100);  // sampling, and the legend's values shown
            for (double span : kSpans) {
                w->iPlotX->setSpan(ChartView::X, span);
                const double end = w->iPlotX->max(ChartView::X);
                for (double phase : kPhases) {
                    w->iPlotX->setMin(ChartView::X, end - span * (1 + phase));
                    const QStringList here = chartreading::unreadable(plot, pens, true);
                    if (width == first.width() && phase == 0)
                        layoutcheck::shoot(w, QStringLiteral("Trend1_%1_%2pens_%3min%4")
                                                  .arg(format)
                                                  .arg(pens)
                                                  .arg(std::lround(span / kMinute))
                                                  .arg(std::get<1>(GetParam()) > 1 ? QStringLiteral("_largefont") : QString())
                                                  .replace(QLatin1Char('/'), QLatin1Char('-'))
                                                  .replace(QLatin1Char(' '), QLatin1Char('_'))
                                                  .replace(QLatin1Char(':'), QLatin1Char('.')));
                    for (const QString& f : here)
                        faults << QStringLiteral("%1 pens, %2 px wide, span %3 min, phase %4: %5")
                                      .arg(pens)
                                      .arg(plot.width())
                                      .arg(span / kMinute)
                                      .arg(phase)
                                      .arg(f);
                }
            }
        }
        w->resize(first);
        w->close();
        delete w;
    }
    EXPECT_TRUE(faults.isEmpty()) << format.toStdString() << ", fonts at " << std::get<1>(GetParam()) << ": " << faults.size() << " faults, the first:\n  "
                                  << faults.mid(0, 25).join(QStringLiteral("\n  ")).toStdString();
}

// The formats of the set-up dialog's list, at the usual and a larger font size.
INSTANTIATE_TEST_SUITE_P(Formats, ChartSpansTest,
                         ::testing::Combine(::testing::Values("hh:nn:ss", "hh:nn:ss.zzz", "m/d hh:nn:ss", "d mmm h:nn:ss am/pm",
                                                              "m/d/yy h:nn:ss am/pm", "m/d/yyy h:nn:ss am/pm"),
                                            ::testing::Values(1.0, 1.5)),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, double>>& i) {
                             return "format" + std::to_string(i.index / 2) + (std::get<1>(i.param) > 1 ? "_largefont" : "");
                         });
