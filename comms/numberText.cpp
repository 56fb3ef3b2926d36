#include "comms/numberText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {
// Rounds the decimal number ±intPart.frac to `decimals` digits, halves away from zero.
QString roundDigits(bool negative, std::string intPart, std::string frac, int decimals) {
    if (decimals < 0) decimals = 0;
    const size_t d = static_cast<size_t>(decimals);
    bool up = false;
    if (frac.size() > d) {
        up = frac[d] >= '5';  // the dropped part is at least a half: away from zero
        frac.resize(d);
    } else {
        frac.append(d - frac.size(), '0');
    }
    std::string digits = intPart + frac;
    if (up) {
        size_t i = digits.size();
        while (i > 0) {
            --i;
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
            if (i == 0) digits.insert(digits.begin(), '1');
        }
        if (digits.empty()) digits = "1";
    }
    std::string whole = digits.substr(0, digits.size() - d);
    const std::string part = digits.substr(digits.size() - d);
    const size_t nz = whole.find_first_not_of('0');
    whole = nz == std::string::npos ? std::string("0") : whole.substr(nz);
    // A value that rounds to zero shows no sign.
    if (digits.find_first_not_of('0') == std::string::npos) negative = false;
    std::string out = negative ? "-" : "";
    out += whole;
    if (d > 0) out += '.' + part;
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}
}  // namespace

namespace numtext {
QString fixedDecimal(int64_t mantissa, int scale, int decimals) {
    const bool negative = mantissa < 0;
    const uint64_t mag = negative ? 0 - static_cast<uint64_t>(mantissa) : static_cast<uint64_t>(mantissa);
    if (scale == decimals && scale >= 0 && scale <= 18) {
        // The point only moves (every poll reply's case): the digits as they are, nothing to round.
        char buf[48];
        char* end = buf + sizeof buf;
        char* p = end;
        uint64_t v = mag;
        for (int i = 0; i < scale; ++i, v /= 10) *--p = char('0' + v % 10);
        if (scale > 0) *--p = '.';
        do {
            *--p = char('0' + v % 10);
            v /= 10;
        } while (v != 0);
        if (negative && mag != 0) *--p = '-';
        return QString::fromLatin1(p, end - p);
    }
    std::string digits = std::to_string(mag);
    if (scale <= 0) return roundDigits(negative, digits + std::string(static_cast<size_t>(-scale), '0'), {}, decimals);
    const size_t s = static_cast<size_t>(scale);
    if (digits.size() <= s) digits.insert(0, s + 1 - digits.size(), '0');
    return roundDigits(negative, digits.substr(0, digits.size() - s), digits.substr(digits.size() - s), decimals);
}

std::optional<QString> fixed(double value, int decimals) {
    if (!std::isfinite(value)) return std::nullopt;
    char buf[400];  // the longest shortest fixed form of a double is about 330 characters
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    if (r.ec != std::errc()) return std::nullopt;
    const std::string s(buf, r.ptr);
    const size_t dot = s.find('.');
    if (dot == std::string::npos) return roundDigits(std::signbit(value), s, {}, decimals);
    return roundDigits(std::signbit(value), s.substr(0, dot), s.substr(dot + 1), decimals);
}
}  // namespace numtext
