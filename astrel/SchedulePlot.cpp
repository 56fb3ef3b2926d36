/*
 * Turns the schedule model into a curve, a chart and a printout of its grid. schedulePoints adds
 * up the stage durations and pairs each stage's end time with the loop's set point; plotSchedule
 * draws one such curve per chart channel. scheduleGridHtml works from finished cell texts instead
 * of the model, and printScheduleGrid sends the resulting HTML to the printer.
 */
#include "astrel/SchedulePlot.h"

#include "platform/charts/ChartView.h"

#include <QLocale>
#include <QPrinter>
#include <QTextDocument>

namespace astrel {

QVector<QPointF> schedulePoints(const profileCls& m, int loop) {
    QVector<QPointF> out{{0, 0}};
    // A stage count that is no 16-bit value counts as 0, which leaves the origin alone; one
    // outside 0..kMaxStages is clamped to that range.
    const auto n = asWord(m.profileDataArray(hdr::StageCount, 0));
    const int stages = n ? std::clamp<int>(*n, 0, kMaxStages) : 0;
    const int word = stp::FirstLoopSp + loop - 1;
    if (word < stp::FirstLoopSp || word >= kSchedWords) return out;
    double t = 0;
    for (int s = 1; s <= stages; ++s) {
        const double minSec = m.profileDataArray(stp::MinSec, s);
        const auto w = asWord(minSec);
        // Minutes sit in the high byte and seconds in the low one: 7695 is 30 * 256 + 15, so 30
        // min 15 s or about 0.504 h. The unsigned cast keeps a high byte of 128 or more from
        // turning negative in the shift.
        const int mins = w ? static_cast<uint16_t>(*w) >> 8 : 0, secs = w ? static_cast<uint16_t>(*w) & 0xFF : 0;
        t += m.profileDataArray(stp::Hours, s) + mins / 60.0 + secs / 3600.0;
        out << QPointF(t, m.profileDataArray(word, s));
    }
    return out;
}

void plotSchedule(ChartView& chart, const profileCls& m, const QVector<int>& loops, const QStringList& titles,
                  const QString& baseName) {
    chart.suspendDrawing(true);
    chart.removeAllChannels();
    chart.clearData();
    chart.setMin(ChartView::Y, 0);
    chart.setSpan(ChartView::Y, 1);
    chart.setSpan(ChartView::X, 1);
    const int c = std::min<int>(static_cast<int>(loops.size()), kMaxPlotChannels);
    for (int i = 0; i < c; ++i) {
        const int ch = chart.addChannel();
        chart.setChannelTitle(ch, titles.value(i));
        chart.setChannelWidth(ch, 2);
        chart.setChannelMarkers(ch, true, 1);
        for (const QPointF& p : schedulePoints(m, loops[i])) chart.addPoint(ch, p.x(), p.y());
    }
    chart.setAxisTitle(ChartView::X, QStringLiteral("Time in hours for schedule: ") + baseName);
    // Without a channel there is nothing to fit, and the axis spans of 1 set above stay.
    if (c > 0) chart.fitToData();
    chart.suspendDrawing(false);
}

QString scheduleGridHtml(const QStringList& headers, const QVector<QStringList>& rows, const QString& path,
                         const QDateTime& when) {
    const QLocale loc;
    // Path, column heads and cell texts are escaped, so a < or & in them prints as a character and
    // does not break the table.
    QString h = QStringLiteral("<p>") + QStringLiteral("Schedule:").toHtmlEscaped() + path.toHtmlEscaped() +
                QStringLiteral(" - Printed at - ") + loc.toString(when.date(), QLocale::ShortFormat) + QStringLiteral(" at ") +
                loc.toString(when.time(), QLocale::ShortFormat) + QStringLiteral("</p><table border=1 cellspacing=0 cellpadding=2><tr><th>ST#</th>");
    for (const QString& t : headers) h += QStringLiteral("<th>") + t.toHtmlEscaped() + QStringLiteral("</th>");
    h += QStringLiteral("</tr>");
    for (int r = 0; r < rows.size(); ++r) {
        h += QStringLiteral("<tr><td>") + QString::number(r + 1) + QStringLiteral("</td>");
        for (const QString& c : rows[r]) h += QStringLiteral("<td align=right>") + c.toHtmlEscaped() + QStringLiteral("</td>");
        h += QStringLiteral("</tr>");
    }
    return h + QStringLiteral("</table>");
}

void printScheduleGrid(QPrinter& printer, const QString& html) {
    printer.setDocName(QStringLiteral("Schedule PrintOut"));
    QTextDocument doc;
    doc.setHtml(html);
    doc.print(&printer);
}

}  // namespace astrel
