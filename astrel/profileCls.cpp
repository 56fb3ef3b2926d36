/*
 * Keeps the schedule as a table of word rows, row 0 for the header and the rest for stages, and
 * edits it in place. Whole-stage operations move complete rows and then write the new count into
 * the header, while name and grid access unpack or repack single bytes of a word. Byte access goes
 * through asWord, so a word that is not a 16-bit value is refused or shown blank. The copy buffer
 * lives beside the table, and clearing the schedule leaves it filled.
 */
#include "astrel/profileCls.h"

#include <QChar>

#include <cmath>
#include <stdexcept>

namespace astrel {

StageWords clearedHeader() {
    StageWords h{};
    h[hdr::MonthYear] = 1;       // month 1, year 0
    h[hdr::DayOfWeekDay] = 256;  // day 1, day of week 0
    // A low byte of 32 and a high byte of 0 both read back as blanks, so the cleared name is ten
    // blanks.
    for (int w = hdr::NameFirst; w <= hdr::NameLast; ++w) h[w] = 32;
    h[hdr::StageCount] = 1;
    return h;
}

StageWords emptyStage() {
    StageWords s{};
    s[stp::RecycleStep] = 1;
    return s;
}

std::optional<int16_t> asWord(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    // Truncation comes before the range test, so 32767.9 passes as 32767, and the test keeps the
    // cast defined.
    const double r = std::trunc(v);
    if (r < -32768 || r > 32767) return std::nullopt;
    return static_cast<int16_t>(r);
}

}  // namespace astrel

using namespace astrel;

namespace {
void checkIndex(int word, int stage) {
    if (word < 0 || word >= kSchedWords || stage < 0 || stage >= kSchedStages)
        throw std::out_of_range("schedule word index");
}
// Bytes 200 and 5 give 51205, stored as -14331; readers go back through uint16_t to recover the
// bytes.
int16_t fromBytes(int hi, int lo) { return static_cast<int16_t>(static_cast<uint16_t>((hi & 0xFF) << 8 | (lo & 0xFF))); }
}  // namespace

profileCls::profileCls() = default;

double profileCls::profileDataArray(int word, int stage) const {
    checkIndex(word, stage);
    return m_data[stage][word];
}

void profileCls::setProfileDataArray(int word, int stage, double v) {
    checkIndex(word, stage);
    m_data[stage][word] = v;
}

int profileCls::stageCount() const {
    const double n = m_data[0][hdr::StageCount];
    // The finite test must precede the cast below; NaN and infinities count as one stage.
    if (!std::isfinite(n) || n < 1) return 1;
    return n > kMaxStages ? kMaxStages : static_cast<int>(n);
}

void profileCls::setStageCount(int n) { m_data[0][hdr::StageCount] = n; }

void profileCls::clearProfArray() {
    m_data[0] = clearedHeader();
    for (int s = 1; s < kSchedStages; ++s) m_data[s] = emptyStage();
}

void profileCls::copySegment(int sN) {
    checkIndex(0, sN);
    m_copy = m_data[sN];
    m_copyFilled = true;
}

bool profileCls::pasteSegment(int sN) {
    // Tested before the index, so an empty buffer gives false even for a stage number that would
    // otherwise throw.
    if (!m_copyFilled) return false;
    checkIndex(0, sN);
    m_data[sN] = m_copy;
    return true;
}

bool profileCls::insertProfSegment(int sN, int tSn) {
    // tSn is at most 98 here, so the row i + 1 written below stays inside the table.
    if (tSn >= kMaxStages || sN < 1 || sN > tSn) return false;
    // Runs from the top down so that no stage is overwritten before it has been moved.
    for (int i = tSn; i >= sN; --i) m_data[i + 1] = m_data[i];
    m_data[sN] = emptyStage();
    setStageCount(tSn + 1);
    return true;
}

std::optional<int> profileCls::deleteProfSegment(int sN, int tSn) {
    if (tSn < 2 || tSn > kMaxStages || sN < 1 || sN > tSn) return std::nullopt;
    for (int i = sN; i < tSn; ++i) m_data[i] = m_data[i + 1];
    for (int i = tSn; i < kSchedStages; ++i) m_data[i] = emptyStage();
    setStageCount(tSn - 1);
    // Deleting stage 3 of 5 returns 3, the former stage 4; deleting stage 5 returns 4, the new
    // last stage.
    return sN > tSn - 1 ? tSn - 1 : sN;
}

void profileCls::convertProfName(const QString& name) {
    int bytes[10];
    for (int k = 0; k < 10; ++k) {
        const QChar c = k < name.size() ? name.at(k) : QLatin1Char(' ');
        bytes[k] = c.unicode() < 256 ? c.unicode() : '?';  // single-byte (Latin-1) names
    }
    // A name starting "AB" stores 66 * 256 + 65 = 16961 in the first word; characters past the
    // tenth are dropped.
    for (int j = 0; j < 5; ++j) m_data[0][hdr::NameFirst + j] = fromBytes(bytes[2 * j + 1], bytes[2 * j]);
}

QString profileCls::scheduleName() const {
    QString out;
    for (int w = hdr::NameFirst; w <= hdr::NameLast; ++w) {
        const auto v = asWord(m_data[0][w]);
        const int lo = v ? (static_cast<uint16_t>(*v) & 0xFF) : 0;
        const int hi = v ? (static_cast<uint16_t>(*v) >> 8) : 0;
        out += lo ? QChar(lo) : QLatin1Char(' ');
        out += hi ? QChar(hi) : QLatin1Char(' ');
    }
    return out;
}

std::optional<double> profileCls::cell(int stage, int column) const {
    checkIndex(0, stage);
    const StageWords& s = m_data[stage];
    auto byteOf = [](double v, bool high) -> std::optional<double> {
        const auto w = asWord(v);
        if (!w) return std::nullopt;
        const auto u = static_cast<uint16_t>(*w);
        return high ? u >> 8 : u & 0xFF;
    };
    switch (column) {
        case 1: return s[stp::Hours];
        case 2: return byteOf(s[stp::MinSec], true);
        case 3: return byteOf(s[stp::MinSec], false);
        case 4: return s[stp::RecycleCount];
        case 5: return byteOf(s[stp::RecycleStep], false);
        default:
            // Column 6 reads word 13, the first loop set point, and column 20 reads word 27, the
            // last.
            if (column >= 6 && column + 7 < kSchedWords) return s[column + 7];
            return std::nullopt;
    }
}

bool profileCls::setCell(int stage, int column, double v) {
    // The header row is refused here, though cell() reads it, and a bad stage gives false instead
    // of throwing.
    if (stage < 1 || stage >= kSchedStages) return false;
    StageWords& s = m_data[stage];
    auto setByte = [&s](int word, bool high, double b) {
        const auto w = asWord(s[word]);
        if (!w || b < 0 || b > 255) return false;
        const auto u = static_cast<uint16_t>(*w);
        const int ib = static_cast<int>(b);
        // With 10 min 30 s stored as 2590, setting the minutes to 5 gives 5 * 256 + 30 = 1310.
        s[word] = high ? fromBytes(ib, u & 0xFF) : fromBytes(u >> 8, ib);
        return true;
    };
    switch (column) {
        case 1: s[stp::Hours] = v; return true;
        case 2: return setByte(stp::MinSec, true, v);
        case 3: return setByte(stp::MinSec, false, v);
        case 4: s[stp::RecycleCount] = v; return true;
        case 5: return setByte(stp::RecycleStep, false, v);
        default:
            if (column >= 6 && column + 7 < kSchedWords) {
                s[column + 7] = v;
                return true;
            }
            return false;
    }
}
