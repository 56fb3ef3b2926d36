#pragma once
// The ticks of a chart axis, chosen so that their labels can be read: the step is the smallest
// plain one whose labels fit side by side at the axis' length in pixels (whole seconds, minutes,
// hours or days on a time axis, never finer than its label format shows; 1, 2 or 5 times a power
// of ten on a value axis, never finer than its decimals), and a label that would stick out past
// the plot area's start or the chart's end is left out (its tick stays).
//
// A time axis scrolls, so its step is chosen from the widest label its format can give, never
// from the labels that happen to be in view, and such that at least two labels stand whole
// wherever the ticks fall; where one line is too wide for that, the date stands above the time,
// and where no plain step does it, the step is a whole number of minutes, hours or days.
//
// The plot library chooses ticks before it lays the chart out, so the axis' length is the one of
// the last layout; the chart asks again when the layout moved the axis (ChartView). GUI thread.
#include <QFont>
#include <QHash>
#include <QRect>
#include <QString>
#include <qcustomplot.h>

#include <functional>

class ChartTicker : public QCPAxisTicker {
public:
    bool dateTime = false;
    QString format = QStringLiteral("m/d/yy h:nn:ss am/pm");
    int decimals = 1;
    int minor = 3;

    void attach(QCPAxis* axis) { m_axis = axis; }
    // The plot area the current ticks were chosen for.
    QRect chosenFor() const { return m_rect; }
    // Lines of a time label: 1, or 2 with the date above the time of day.
    int lines() const { return m_lines; }
    QString label(double tick) const;

    // The smallest time step in seconds of at least `seconds` that a label format can show
    // apart (a format without seconds steps by whole minutes, and so on).
    static double timeStep(double seconds, const QString& format);
    // A step of at least `seconds`, as finely as the format shows, that `fits`: a whole number of
    // days, half or quarter days, hours, half hours ... or seconds, the coarsest unit that does
    // (else the finest). For an axis where no plain step leaves room for two labels.
    static double wholeStep(double seconds, const QString& format, const std::function<bool(double)>& fits);
    // The smallest 1, 2 or 5 times a power of ten of at least `v` and of 10^-decimals.
    static double valueStep(double v, int decimals);

protected:
    double getTickStep(const QCPRange& range) override;
    int getSubTickCount(double) override { return minor; }
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override;
    QString getTickLabel(double tick, const QLocale&, QChar, int) override { return label(tick); }
    QVector<QString> createLabelVector(const QVector<double>& ticks, const QLocale& locale, QChar formatChar,
                                       int precision) override;

private:
    bool horizontal() const;
    struct Text {
        QString text;
        QRect bounds;  // as the axis' font draws it
    };
    // Labels come back frame after frame while a trend scrolls: each is made and measured once.
    const Text& text(double tick);
    QRect labelRect(double tick, const QRect& bounds) const;

    // The widest label of the format on one line and as date over time (0: no such two parts).
    struct Widest {
        QFont font;
        QString format;
        int one = -1, two = 0;
    };
    const Widest& widest();

    QCPAxis* m_axis = nullptr;
    QRect m_rect;
    int m_lines = 1;
    Widest m_widest;
    QHash<double, Text> m_texts;
    QFont m_textsFont;
    QString m_textsFormat;
    int m_textsDecimals = -1;
    bool m_textsDateTime = false;
    int m_textsLines = 1;
};
