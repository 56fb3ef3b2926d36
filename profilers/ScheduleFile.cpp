/*
 * Converts a StageProfile to and from the text of a schedule file, and opens and saves such files.
 * write settles the profile and then prints it; read works on a copy in two passes, first a few
 * checks that can refuse the file with the caller's profile untouched, then a full parse in which
 * a failure means Reset. openInto is the step that carries the outcome over to the caller's
 * profile and file name, and save stores the bytes that write made.
 */
#include "profilers/ScheduleFile.h"

#include "platform/files/TextFile.h"
#include "profilers/ProfileEditor.h"
#include "profilers/StageRanges.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <cmath>

namespace schedulefile {
namespace {
// One line more than the 66 of the longer format, so a file with one surplus line at its end still
// loads.
constexpr int kMaxLines = 67;

// value(i) yields 0 for a word the vector lacks, so a short record still gives a line with the
// full count of fields.
QByteArray joined(const QVector<double>& words, int count) {
    QStringList fields;
    for (int i = 0; i < count; ++i) fields << field(words.value(i));
    return fields.join(QLatin1Char(',')).toLatin1() + "\r\n";
}

QStringList fieldsOf(const QByteArray& line) {
    if (line.isEmpty()) return {};
    return QString::fromLatin1(line).split(QLatin1Char(','));
}

// The code -1 stands for a list without a choice and is accepted along with 0 to entries - 1.
bool unitsValid(int code, int entries) { return code >= -1 && code < entries; }
}  // namespace

QString field(double v) { return stagetext::number(v); }

// Leaves *out as it was when the text is no finite number, so a caller's starting value survives a
// failure.
bool toDouble(const QString& text, double* out) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok && std::isfinite(v)) *out = v;
    return ok && std::isfinite(v);
}

bool toWhole(const QString& text, int* out) {
    double v = 0;
    if (!toDouble(text, &v)) return false;
    const double r = std::nearbyint(v);  // the default rounding: a half to the even neighbour
    // The range is tested after rounding: 32767.4 becomes 32767 and passes, while 32767.5 becomes
    // 32768 and is refused.
    if (r < -32768 || r > 32767) return false;
    *out = static_cast<int>(r);
    return true;
}

QList<QByteArray> splitLines(const QByteArray& bytes) {
    QList<QByteArray> lines;
    QByteArray cur;
    bool open = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines << cur;
            cur.clear();
            open = false;
            // Steps over the LF of a CR LF pair, which would otherwise end a second, empty line.
            // Two line ends in a row still give an empty line between them.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            cur += c;
            open = true;
        }
    }
    // Text after the last line end counts as a line, so a file without a closing CR LF loses
    // nothing.
    if (open) lines << cur;
    return lines;
}

QByteArray write(StageProfile& p, const QString& baseName) {
    p.numberStagesAndClearEndSp();
    QByteArray out;
    const int words = p.traits().stageWords;
    if (p.family() == ProfilerFamily::TSeries) {
        out += field(p.totalStages()).toLatin1() + "\r\n";
        out += joined(p.header, 4);
    } else {
        // The name has to be packed before the header is copied, or the file would carry the old
        // one. Word 13, the last name word, is then appended as field 15.
        p.setProfileName(baseName);
        QVector<double> h = p.header;
        h << p.header.value(13);
        out += joined(h, 15);
    }
    for (int n = 0; n < StageProfile::kStages; ++n) out += joined(p.stages[n], words);
    return out;
}

ReadResult read(const QByteArray& bytes, const StageProfile& current) {
    // The result starts as Unchanged with a copy of the current profile, so the returns in the
    // first block leave the caller nothing to undo.
    ReadResult r{ReadResult::Unchanged, current};
    const bool sv = current.family() == ProfilerFamily::QuillonSV;
    const QList<QByteArray> lines = splitLines(bytes);
    if (lines.size() > kMaxLines) return r;
    if (sv) {
        const QStringList h = fieldsOf(lines.value(0));
        if (h.size() > 15) return r;
        int total = 0;
        // Only a readable total outside 1 to 64 refuses the file here. A total that is no number
        // passes and fails in the second pass, where the outcome is already Reset.
        if (toWhole(h.value(StageProfile::SvTotalWord), &total) && (total < 1 || total > StageProfile::kStages)) return r;
    } else {
        // A file of a single line is refused, but an empty one goes on and ends as Reset at the
        // missing total.
        if (fieldsOf(lines.value(1)).size() > 4 || lines.size() == 1) return r;
        int total = 0;
        if (toWhole(QString::fromLatin1(lines.value(0)), &total) && (total < 1 || total > StageProfile::kStages)) return r;
    }

    // From here on the editor holds a new profile, filled as far as the file goes.
    r.outcome = ReadResult::Reset;
    // Clearing keeps the family, the low limits and the copied stage taken over from current, so
    // the new stages have the device's setpoints.
    r.profile.clear();
    StageProfile& p = r.profile;
    int firstStageLine = 0;
    if (sv) {
        const QStringList h = fieldsOf(lines.value(0));
        // Reads 14 words; the repeated fifteenth field is allowed for but not looked at.
        for (int w = 0; w < 14; ++w) {
            int v = 0;
            if (!toWhole(h.value(w), &v)) return r;
            if ((w == 2 && !unitsValid(v, 4)) || (w == 3 && !unitsValid(v, 2))) return r;
            if (w == StageProfile::SvTotalWord && (v < 1 || v > StageProfile::kStages)) return r;
            p.header[w] = v;
        }
        firstStageLine = 1;
    } else {
        int total = 0;
        if (lines.isEmpty() || !toWhole(QString::fromLatin1(lines[0]), &total)) return r;
        if (total < 1 || total > StageProfile::kStages) return r;
        p.setTotalStages(total);
        const QStringList h = fieldsOf(lines.value(1));
        int whole = 0;
        double start = 0;
        if (!toWhole(h.value(0), &whole)) return r;
        p.header[0] = whole;
        if (!toDouble(h.value(1), &start)) return r;
        p.header[1] = start;
        if (!toWhole(h.value(2), &whole) || !unitsValid(whole, 4)) return r;
        p.header[2] = whole;
        if (!toWhole(h.value(3), &whole) || !unitsValid(whole, 2)) return r;
        p.header[3] = whole;
        firstStageLine = 2;
    }
    const int words = p.traits().stageWords;
    for (int n = 0; n < StageProfile::kStages; ++n) {
        // All 64 stages must be there with every word a number, whatever the total says. Surplus
        // fields on a stage line are ignored.
        if (firstStageLine + n >= lines.size()) return r;
        const QStringList f = fieldsOf(lines[firstStageLine + n]);
        for (int w = 0; w < words; ++w) {
            double v = 0;
            if (!toDouble(f.value(w), &v)) return r;
            p.stages[n][w] = v;
        }
    }
    if (!stageranges::fileWordsInRange(p)) return r;
    r.outcome = ReadResult::Loaded;
    return r;
}

ReadResult::Outcome openInto(const QString& path, StageProfile& profile, QString& fileName) {
    // A larger file than the format can hold, or a FIFO or device in its place, is refused
    // unread (a pipe would hold the window until something writes to it).
    const auto bytes = textfile::readAll(path, textfile::capFor(kMaxLines, 15 * textfile::numberChars));
    if (!bytes) return ReadResult::Unchanged;
    // read gets the profile as const and answers with its own copy, so the caller's profile
    // changes only in the switch below.
    ReadResult r = read(*bytes, profile);
    switch (r.outcome) {
        case ReadResult::Unchanged: break;
        case ReadResult::Loaded:
            profile = r.profile;
            fileName = path;
            break;
        case ReadResult::Reset:
            profile.clear();  // nothing of a refused file stays in the editor
            fileName.clear();
            break;
    }
    return r.outcome;
}

bool save(const QString& path, const QByteArray& bytes, QString* error) {
    // QSaveFile writes to a temporary file and puts it in place at commit; when open or write
    // fails, commit is not reached and the old file stays.
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit()) return true;
    if (error) *error = QStringLiteral("Error Number %1. %2").arg(int(f.error())).arg(f.errorString());
    return false;
}

}  // namespace schedulefile
