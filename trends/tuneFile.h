#pragma once
// Tuning files (*.tun): nine lines, each the decimal text of one number enciphered as a line of
// hexadecimal text: PB, reset, rate, cool PB, dead band, Y span, X span (days), the sampling
// divider and the sampling interval (ms). Reading is a pure function over the lines and a
// decipher function, so it can be fuzzed.
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace tunefile {
constexpr int kLines = 9;
constexpr int kMaxLines = 12;

struct ReadResult {
    // The values read in order up to the first bad line; line 9 is a whole number.
    std::array<std::optional<double>, kLines> values;
    int count = 0;  // how many values are there
    bool ok() const { return count == kLines; }
};
using Cipher = std::function<QString(const QString&)>;
ReadResult read(const QStringList& lines, const Cipher& decipher);
// The most bytes a tuning file may hold: kMaxLines enciphered numbers. Larger is damaged.
qint64 maxBytes();
QStringList write(const std::array<double, kLines>& values, const Cipher& encipher);
}  // namespace tunefile
