/*
 * Turns lines of comma-separated fields into grid cells or screen items and back. fill and lines
 * mirror each other: both choose by name which columns a line's fields belong to, so a change to
 * one layout must be made in both. Neither touches a file; the callers bring and take the lines.
 */
#include "configurator/CfgFiles.h"

#include "configurator/ConfigGrid.h"
#include "platform/files/TextFile.h"

#include <cmath>

namespace cfgfiles {
namespace {
// A whole number as the old conversion took it: numeric text, rounded to the nearest.
bool wholeNumber(const QString& s, int& out) {
    // The range test comes before the cast because a double outside int has no defined conversion.
    // In the default rounding mode a half goes to the even number: 2.5 gives 2 and 3.5 gives 4.
    const auto v = textfile::toDouble(s);
    if (!v || std::fabs(*v) > 2147483647.0) return false;
    out = static_cast<int>(std::nearbyint(*v));
    return true;
}
}  // namespace

bool fill(const QString& name, const QStringList& lines, ConfigGrid& grid, const std::function<void(int)>& afterRow,
          const std::function<QString(int)>& deviceType) {
    for (int n = 1; n <= kAddresses; ++n) {
        if (n > lines.size()) return false;
        const QString& line = lines[n - 1];
        if (!line.isEmpty()) {
            const QStringList f = line.split(QLatin1Char(','));
            if (name == QLatin1String("ctrlNum")) {
                // All fields but the last go to columns 2 to 7, and the last is the choice for
                // column 8. With 7 fields, f[0] to f[5] fill columns 2 to 7 and f[6] is the
                // choice.
                for (int k = 1; k < f.size(); ++k)
                    if (k + 1 <= 7) grid.setText(k + 1, n, f[k - 1]);
                int choice = 0;
                // A refusal here leaves columns 2 to 7 of this row already overwritten, and
                // afterRow does not run for it.
                if (!wholeNumber(f.last(), choice) || choice < 0 || choice > 1) return false;
                grid.setText(8, n, QString::number(choice));
                grid.setText(1, n, deviceType ? deviceType(n) : QString());
            } else if (name == QLatin1String("Options")) {
                // Names and switches share one grid in column pairs: field 3 of a line goes to
                // column 6 here and to column 5 for OptionsEnable.
                for (int k = 1; k <= f.size() && 2 * k <= grid.columns(); ++k) grid.setText(2 * k, n, f[k - 1]);
            } else if (name == QLatin1String("OptionsEnable")) {
                for (int k = 1; k <= f.size() && 2 * k - 1 <= grid.columns(); ++k) {
                    const auto v = textfile::toDouble(f[k - 1]);
                    if (!v) return false;
                    grid.setText(2 * k - 1, n, *v != 0 ? QStringLiteral("1") : QStringLiteral("0"));
                }
            } else {
                for (int k = 1; k <= f.size() && k <= grid.columns(); ++k) grid.setText(k, n, f[k - 1]);
            }
        }
        // Runs for an empty line too, whose cells keep their old texts.
        if (afterRow) afterRow(n);
    }
    return true;
}

QStringList lines(const QString& name, const ConfigGrid& grid) {
    QStringList out;
    out.reserve(kAddresses);
    for (int n = 1; n <= kAddresses; ++n) {
        QStringList f;
        if (name == QLatin1String("ctrlNum")) {
            // Column 1 is left out because fill takes it from deviceType and not from the file.
            for (int c = 2; c <= 7; ++c) f << grid.text(c, n);
            f << grid.text(8, n);
        } else if (name == QLatin1String("Options")) {
            for (int c = 2; c <= grid.columns(); c += 2) f << grid.text(c, n);
        } else if (name == QLatin1String("OptionsEnable")) {
            for (int c = 1; c <= grid.columns(); c += 2) f << grid.text(c, n);
        } else {
            for (int c = 1; c <= grid.columns(); ++c) f << grid.text(c, n);
        }
        out << f.join(QLatin1Char(','));
    }
    return out;
}

bool readScreens(const QStringList& lines, const std::function<void(const ScreenItem&, bool)>& added) {
    for (int i = 0; i < kScreenItems; ++i) {
        if (i >= lines.size()) return false;
        const QStringList f = lines[i].split(QLatin1Char(','));
        if (f.size() < 2) return false;
        const auto on = textfile::toSwitch(f[1]);
        if (!on) return false;
        // The switch text is passed on as read, beside its parsed value, so its spelling is not
        // changed here.
        added(ScreenItem{f[0], f[1]}, *on);
    }
    return true;
}

QStringList screenLines(const std::array<ScreenItem, kScreenItems>& items) {
    QStringList out;
    for (const ScreenItem& i : items) out << i[0] + QLatin1Char(',') + i[1];
    return out;
}
}  // namespace cfgfiles
