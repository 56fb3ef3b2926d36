/*
 * Turns a notebook into the bytes of its file and back, and saves it to disk. write() escapes each
 * text so that tabs and line ends are left to separate fields and lines; read() splits on those
 * first and unescapes afterwards. read() checks each part as it goes and returns nothing at the
 * first mismatch, so a caller does not get half a notebook. save() puts the bytes from write() in
 * place of the old file.
 */
#include "thumbnails/NotesFile.h"

#include <QSaveFile>
#include <QStringList>

#include <algorithm>

namespace notesfile {
namespace {
const QByteArray kMagic = "Kestova Notes 1";

// The backslash is escaped too, so a typed backslash followed by t comes back as those two
// characters and not as a tab.
QString escaped(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
            case '\\': out += QLatin1String("\\\\"); break;
            case '\t': out += QLatin1String("\\t"); break;
            case '\r': out += QLatin1String("\\r"); break;
            case '\n': out += QLatin1String("\\n"); break;
            default: out += c;
        }
    }
    return out;
}

std::optional<QString> unescaped(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // escaped() leaves no raw tab or line end in a text, so one found here means damage.
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) return std::nullopt;
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // Steps to the letter after the backslash; a text that ends in a single backslash has none
        // and is refused.
        if (++i == s.size()) return std::nullopt;
        switch (s.at(i).unicode()) {
            case '\\': out += QLatin1Char('\\'); break;
            case 't': out += QLatin1Char('\t'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case 'n': out += QLatin1Char('\n'); break;
            default: return std::nullopt;
        }
    }
    return out;
}

// A whole number of plain digits in 1..max.
std::optional<int> count(const QString& s, int max) {
    // Six digits at most keep v far from int overflow before the range test below, and make 999999
    // the largest number accepted whatever max is.
    if (s.isEmpty() || s.size() > 6) return std::nullopt;
    int v = 0;
    for (const QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        v = v * 10 + (c.unicode() - '0');
    }
    // Only one spelling per number passes: 7 is read, 007 is refused. A lone 0 passes, which an
    // empty notebook needs for its note count.
    if (v > max || (s.size() > 1 && s.front() == QLatin1Char('0'))) return std::nullopt;
    return v;
}

std::optional<int> height(const QString& s) {
    // count() lets 0 through, so the lower bound of 1 is tested here.
    const auto h = count(s, kMaxHeight);
    if (!h || *h < 1) return std::nullopt;
    return h;
}

// The file's lines without their ends; the last line must be ended.
std::optional<QList<QByteArray>> lines(const QByteArray& bytes) {
    if (!bytes.endsWith('\n')) return std::nullopt;
    // The final line feed is cut first, as split would otherwise add an empty line after End. One
    // carriage return per line is then dropped, so both kinds of line end read alike.
    QList<QByteArray> out = bytes.left(bytes.size() - 1).split('\n');
    for (QByteArray& l : out)
        if (l.endsWith('\r')) l.chop(1);
    return out;
}
}  // namespace

// Texts are cut to length before escaping, because read() measures them after unescaping. Heights
// are clamped: 0 is written as 1 and 1200 as 999.
QByteArray write(const Notebook& book) {
    QStringList out;
    out << QString::fromLatin1(kMagic);
    out << QStringLiteral("Headers\t%1\t%2\t%3")
               .arg(escaped(book.whenHeading), escaped(book.textHeading))
               .arg(std::clamp(book.headingHeight, 1, kMaxHeight));
    out << QStringLiteral("Notes\t%1").arg(book.notes.size());
    // Never a file the reader would refuse: texts are cut to their length, heights kept in range.
    for (const Note& n : book.notes)
        out << QStringLiteral("%1\t%2\t%3").arg(std::clamp(n.height, 1, kMaxHeight)).arg(escaped(n.when), escaped(n.text.left(kMaxText)));
    out << QStringLiteral("End");
    return (out.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

std::optional<Notebook> read(const QByteArray& bytes) {
    const auto all = lines(bytes);
    // Four lines are the least a file can have: the title, Headers, Notes and End. The fixed
    // indexes below rely on this.
    if (!all || all->size() < 4) return std::nullopt;
    QStringList l;
    for (const QByteArray& b : *all) {
        const QString s = QString::fromUtf8(b);
        // fromUtf8 replaces bad bytes instead of failing, so the text is encoded again and
        // compared with the original.
        if (s.toUtf8() != b) return std::nullopt;  // not valid UTF-8
        l << s;
    }
    if (l[0] != QString::fromLatin1(kMagic) || l.last() != QLatin1String("End")) return std::nullopt;

    Notebook book;
    const QStringList head = l[1].split(QLatin1Char('\t'));
    if (head.size() != 4 || head[0] != QLatin1String("Headers")) return std::nullopt;
    const auto when = unescaped(head[1]), text = unescaped(head[2]);
    const auto headH = height(head[3]);
    if (!when || !text || !headH) return std::nullopt;
    book.whenHeading = *when;
    book.textHeading = *text;
    book.headingHeight = *headH;

    const QStringList n = l[2].split(QLatin1Char('\t'));
    if (n.size() != 2 || n[0] != QLatin1String("Notes")) return std::nullopt;
    const auto number = count(n[1], 1000000);
    // The title, Headers, Notes and End lines are not notes: a file of 7 lines must state 3.
    if (!number || *number != l.size() - 4) return std::nullopt;

    for (qsizetype i = 3; i < l.size() - 1; ++i) {
        const QStringList f = l[i].split(QLatin1Char('\t'));
        if (f.size() != 3) return std::nullopt;
        const auto h = height(f[0]);
        const auto w = unescaped(f[1]), t = unescaped(f[2]);
        if (!h || !w || !t || t->size() > kMaxText) return std::nullopt;
        // The file puts the height first, while Note holds it last.
        book.notes << Note{*w, *t, *h};
    }
    return book;
}

bool save(const QString& path, const Notebook& book) {
    // QSaveFile writes to a temporary file and replaces the real one only in commit(), so each
    // early return leaves the old notes in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = write(book);
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}
}  // namespace notesfile
