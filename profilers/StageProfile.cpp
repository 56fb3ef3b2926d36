/*
 * Holds a profile's header and its 64 stage records and carries out the edits that move or reset
 * whole stages. Stage commands count from 1 while the arrays and the other methods count from 0.
 * Where the two families differ, in the place of the total, the event words and the second loop,
 * the methods choose by m_family, so callers need not. Moving a stage takes its number word along,
 * and numberStagesAndClearEndSp brings numbers and indexes together again before a save or
 * download.
 */
#include "profilers/StageProfile.h"

#include <QtGlobal>

#include <cmath>

// The record length depends on the family, so m_family is set before traits() is asked and before
// clear() builds the stages.
StageProfile::StageProfile(ProfilerFamily f) : m_family(f) {
    m_copy = QVector<double>(traits().stageWords, 0.0);
    clear();
}

// The SV total is read from the header each time, so a header word written directly, as the file
// reader does, counts at once. A header too short for it gives 1.
int StageProfile::totalStages() const {
    if (m_family == ProfilerFamily::QuillonSV) return static_cast<int>(std::lround(header.value(SvTotalWord, 1)));
    return m_total;
}

void StageProfile::setTotalStages(int n) {
    m_total = n;
    if (m_family == ProfilerFamily::QuillonSV && header.size() > SvTotalWord) header[SvTotalWord] = n;
}

QVector<double> StageProfile::newStage(int index) const {
    QVector<double> s(traits().stageWords, 0.0);
    // Jump cycles start at 1, the lowest value their range allows. Both the SP and the End SP take
    // the loop's low limit, so the stage shows the same setpoint whether or not it is an End
    // stage.
    s[0] = index;
    s[2] = m_low1;
    s[8] = 1;
    s[9] = m_low1;
    if (m_family == ProfilerFamily::QuillonSV) {
        s[10] = m_low2;
        s[13] = m_low2;
    }
    return s;
}

void StageProfile::clear() {
    if (m_family == ProfilerFamily::TSeries)
        header = {1, 0, 0, 0};
    else
        header = {1, 0, 0, 0, 1, 0, 1, 32, 32, 32, 32, 32, 32, 32};
    // Has to follow the header assignment, because for the SV it writes the total into header word
    // 6. The name words of 32 hold a space and a zero byte, which profileName reads as an empty
    // name.
    setTotalStages(1);
    for (int i = 0; i < kStages; ++i) stages[i] = newStage(i);
}

void StageProfile::resetStage(int index) {
    const double number = stages[index][0];
    stages[index] = newStage(index);
    stages[index][0] = number;
}

void StageProfile::copyStage(int n) {
    if (n < 1 || n > kStages) return;
    m_copy = stages[n - 1];
    m_copyValid = true;
}

bool StageProfile::pasteStage(int n) {
    if (!m_copyValid || n < 1 || n > kStages) return false;
    // The target keeps its own number, so a paste does not bring in the number of the copied
    // stage.
    const double number = stages[n - 1][0];
    stages[n - 1] = m_copy;
    stages[n - 1][0] = number;
    return true;
}

bool StageProfile::insertStage(int n) {
    const int t = totalStages();
    if (t > 63 || n < 1 || n > t) return false;
    // Runs from the end so that no record is overwritten before it has moved. With 3 stages and n
    // = 2, index 2 goes to 3, then 1 to 2, and index 1 is reset. A total of 63 at most keeps i + 1
    // inside the array.
    for (int i = t - 1; i >= n - 1; --i) stages[i + 1] = stages[i];
    resetStage(n - 1);
    setTotalStages(t + 1);
    return true;
}

bool StageProfile::deleteStage(int n) {
    const int t = totalStages();
    if (t < 2 || n < 1 || n > t) return false;
    for (int i = n - 1; i <= t - 2; ++i) stages[i] = stages[i + 1];
    // The old last slot still holds its record after the move, so it and all later ones are reset.
    // With 4 stages and n = 2, indexes 2 and 3 move up and the reset starts at index 3.
    for (int i = t - 1; i < kStages; ++i) resetStage(i);
    setTotalStages(t - 1);
    return true;
}

// SV boxes 3 to 5 lie in word 11 as bits 0 to 2: box 4 is bit 1, worth 2. The T-Series has all
// boxes in word 4, where box 3 is bit 3, worth 8.
bool StageProfile::event(int index, int box) const {
    const int word = box < 3 || m_family == ProfilerFamily::TSeries ? 4 : 11;
    const int bit = m_family == ProfilerFamily::TSeries ? box : box % 3;
    return (static_cast<qint64>(stages[index][word]) >> bit) & 1;
}

void StageProfile::setEvent(int index, int box, bool on) {
    const int word = box < 3 || m_family == ProfilerFamily::TSeries ? 4 : 11;
    const int bit = m_family == ProfilerFamily::TSeries ? box : box % 3;
    quint32 w = static_cast<quint32>(static_cast<qint64>(stages[index][word]));
    w = on ? (w | (1u << bit)) : (w & ~(1u << bit));
    // Cuts to 16 bits and goes back through a signed type, so the stored double is a value a
    // register can hold; the other bits of the word stay as they were.
    stages[index][word] = static_cast<qint16>(static_cast<quint16>(w & 0xFFFF));
}

int StageProfile::stageType(int index) const { return static_cast<int>(stages[index][1]); }

// Loop 2 may be asked for only on an SV profile, as a T-Series record has no words 10 and 13.
double StageProfile::shownSetpoint(int index, int loop) const {
    const bool end = stageType(index) == stagecode::End;
    if (loop == 2) return stages[index][end ? 13 : 10];
    return stages[index][end ? 9 : 2];
}

void StageProfile::setProfileName(const QString& name) {
    if (m_family != ProfilerFamily::QuillonSV) return;
    const QByteArray bytes = name.left(14).toLatin1();
    for (int j = 0; j < SvNameWords; ++j) {
        const uchar lo = 2 * j < bytes.size() ? uchar(bytes[2 * j]) : uchar(' ');
        const uchar hi = 2 * j + 1 < bytes.size() ? uchar(bytes[2 * j + 1]) : uchar(' ');
        // The first character of a pair goes into the low byte: "AB" gives 0x4241, and a lone "A"
        // is padded with a space to 0x2041.
        header[SvNameWord + j] = static_cast<qint16>(static_cast<quint16>(hi << 8 | lo));
    }
}

QString StageProfile::profileName() const {
    QByteArray bytes;
    for (int j = 0; j < SvNameWords && SvNameWord + j < header.size(); ++j) {
        const quint16 w = static_cast<quint16>(static_cast<qint16>(header[SvNameWord + j]));
        // Zero bytes become spaces, so that trimming removes unused places as well as padding.
        for (const uchar c : {uchar(w & 0xFF), uchar(w >> 8)}) bytes += c ? char(c) : ' ';
    }
    return QString::fromLatin1(bytes).trimmed();
}

void StageProfile::numberStagesAndClearEndSp() {
    for (int i = 0; i < kStages; ++i) {
        QVector<double>& s = stages[i];
        s[0] = i;
        if (stageType(i) != stagecode::End) {
            s[9] = 0;
            if (m_family == ProfilerFamily::QuillonSV) s[13] = 0;
        }
    }
}
