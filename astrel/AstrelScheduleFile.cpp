/*
 * Converts a schedule table to and from text and keeps the model, its file and the current path in
 * step. Loading reads the bytes, parses and checks all of them, and then replaces the model's
 * table. Saving works on a renamed copy of the model, writes that through a temporary file and
 * takes it over once the write has succeeded. Helpers derive the schedule name and the notes path
 * from a file path.
 */
#include "astrel/AstrelScheduleFile.h"

#include "platform/files/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>
#include <cstdio>

namespace astrel {

QByteArray numberText(double v) {
    if (v == 0) return QByteArrayLiteral("0");  // also -0
    // The 1e15 limit keeps the cast within qlonglong and gives whole numbers all their digits:
    // 725.0 becomes "725". Other values are rounded to 15 digits, which hides binary residue: 0.1
    // + 0.2 is written "0.3".
    if (std::isfinite(v) && std::trunc(v) == v && std::fabs(v) < 1e15)
        return QByteArray::number(static_cast<qlonglong>(v));
    return QByteArray::number(v, 'g', 15);  // C locale whatever the user's settings
}

QByteArray formatSchedule(const ScheduleTable& t) {
    QByteArray out;
    // An estimate to save reallocations; the array grows if the numbers are longer.
    out.reserve(100 * 28 * 3);
    for (const StageWords& s : t) {
        for (int w = 0; w < kSchedWords; ++w) {
            if (w) out += ',';
            out += numberText(s[w]);
        }
        out += "\r\n";
    }
    return out;
}

namespace {
// An optional sign, digits with at most one "." (no blanks, no exponent, no thousands separators).
std::optional<double> plainNumber(QByteArrayView f) {
    qsizetype i = 0;
    if (i < f.size() && (f[i] == '-' || f[i] == '+')) ++i;
    bool digit = false, point = false;
    for (; i < f.size(); ++i) {
        const char c = f[i];
        if (c >= '0' && c <= '9') digit = true;
        else if (c == '.' && !point) point = true;
        else return std::nullopt;
    }
    // Refuses an empty field and a bare sign or point. Forms such as ".5" and "5." have a digit
    // and pass.
    if (!digit) return std::nullopt;
    bool ok = false;
    const double v = f.toByteArray().toDouble(&ok);
    // A digit run too long for a double ends here instead of entering the table as infinity.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// NaN fails as well, since it is not equal to itself.
bool wholeWord(double v) { return std::trunc(v) == v && v >= -32768 && v <= 32767; }
}  // namespace

std::optional<ScheduleTable> parseSchedule(const QByteArray& text) {
    // Lines end at CR LF or a lone CR; a final line end adds no line.
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A lone LF ends no line. It stays inside its field, where plainNumber refuses it, so a
        // file with bare LF endings is rejected.
        if (text[i] != '\r') continue;
        lines << QByteArrayView(text).sliced(start, i - start);
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
        // Stops at the first surplus line, so a large file of line ends does not fill the list.
        if (lines.size() > kSchedStages) return std::nullopt;
    }
    if (start < text.size()) lines << QByteArrayView(text).sliced(start);
    if (lines.size() != kSchedStages) return std::nullopt;

    ScheduleTable t{};
    for (int s = 0; s < kSchedStages; ++s) {
        int w = 0;
        qsizetype from = 0;
        const QByteArrayView line = lines[s];
        while (w < kSchedWords) {
            qsizetype comma = line.indexOf(',', from);
            const QByteArrayView field = line.sliced(from, (comma < 0 ? line.size() : comma) - from);
            const auto v = plainNumber(field);
            if (!v) return std::nullopt;
            t[s][w++] = *v;
            // No comma means the line's last field has been read. The check after the loop then
            // tells a complete line from a short one.
            if (comma < 0) break;
            from = comma + 1;
        }
        if (w < kSchedWords) return std::nullopt;
    }
    // The count bounds the loop below and is cast to int, so it must first be known to be whole
    // and in range. Rows beyond the stages in use may hold fractions in these two words.
    const double count = t[0][hdr::StageCount];
    if (!wholeWord(count) || count < 1 || count > kMaxStages) return std::nullopt;
    for (int s = 1; s <= static_cast<int>(count); ++s)
        if (!wholeWord(t[s][stp::MinSec]) || !wholeWord(t[s][stp::RecycleStep])) return std::nullopt;
    return t;
}

// A name that starts with a point gives an empty base, which scheduleNameAllowed refuses and
// scheduleNotesPath answers with an empty path.
QString scheduleBaseName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// The limit matches the 10 characters of the controller's name registers 19..23.
bool scheduleNameAllowed(const QString& base) {
    return !base.isEmpty() && base.size() <= 10 && !base.contains(QLatin1Char('/')) && !base.contains(QLatin1Char('\\'));
}

// The schedule's own folder is dropped, so schedules with the same base name in different folders
// share one notes file.
QString scheduleNotesPath(const QString& projectFolder, const QString& scheduleFile) {
    const QString base = scheduleBaseName(scheduleFile);
    if (base.isEmpty() || base.contains(QLatin1Char('/')) || base.contains(QLatin1Char('\\')) || base == QLatin1String(".."))
        return {};
    return projectFolder + QStringLiteral("/Schedules/") + base + QStringLiteral("_N.nts");
}

QString writeScheduleFile(const QString& path, const ScheduleTable& t) {
    // QSaveFile writes to a temporary file and replaces the target in commit, so a failure before
    // that leaves the old schedule file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return f.errorString();
    const QByteArray bytes = formatSchedule(t);
    if (f.write(bytes) != bytes.size()) {
        const QString e = f.errorString();
        f.cancelWriting();
        return e;
    }
    if (!f.commit()) return f.errorString();
    return {};
}

// An unreadable file and a refused one give the same answer; the caller cannot tell them apart.
std::optional<ScheduleTable> readScheduleFile(const QString& path) {
    QFile f(path);
    if (!regularfile::open(f, path)) return std::nullopt;
    // A schedule file is about 8 KB; anything far larger is no schedule.
    if (f.size() > 4 * 1024 * 1024) return std::nullopt;
    return parseSchedule(f.readAll());
}

bool loadSchedule(profileCls& model, QString& currentPath, const QString& file) {
    const auto t = readScheduleFile(file);
    if (!t) return false;
    model.setTable(*t);
    currentPath = file;
    return true;
}

QString saveSchedule(profileCls& model, QString& currentPath, const QString& file) {
    // The name goes into the header only with a file that was really written.
    profileCls named = model;
    named.convertProfName(scheduleBaseName(file));
    const QString e = writeScheduleFile(file, named.table());
    if (!e.isEmpty()) return e;
    // The file is on disk now, so the model takes the renamed table and matches it. After a failed
    // write it keeps its old name.
    model.setTable(named.table());
    currentPath = file;
    return {};
}

}  // namespace astrel
