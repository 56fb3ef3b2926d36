/*
 * Builds page texts out of a template and tables of cells, writes them to disk, and loads and
 * stores the web.cfg switch and folder. UpdateHTML takes and returns the whole page text, so a
 * page is filled by passing the result of one call into the next, one call per table, before
 * WriteFile stores it. The template text is cached in the object until ClearDefaultFile empties
 * it. readWebFile also remembers how the folder was spelled in web.cfg, and writeWebFile relies on
 * that to write the same spelling back.
 */
#include "alarms/WebPageCls.h"

#include "alarms/StatusPages.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "platform/files/FileCase.h"
#include "platform/widgets/MsgBox.h"
#include "platform/files/TextFile.h"
#include "platform/files/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

WebPageCls::WebPageCls() = default;
// Defined here, where StatusPages is a complete type; the unique_ptr to it could not be destroyed
// from the header's forward declaration.
WebPageCls::~WebPageCls() = default;

// The cache does not depend on the file name: while it holds text, a call with another name still
// gets the first text. An empty file counts as not cached and is read again on the next call.
QString WebPageCls::ReadDefaultFile(const QString& file) {
    if (m_defaultFileText.isEmpty()) m_defaultFileText = ReadFile(file).value_or(QString());
    return m_defaultFileText;
}

QString WebPageCls::findNoCase(const QString& folder, const QString& name) { return filecase::under(folder, name); }

// An empty file gives an empty text, not nullopt. Latin-1 turns each byte into one character, so
// no byte sequence can fail to decode.
std::optional<QString> WebPageCls::ReadFile(const QString& file) {
    const QFileInfo fi(file);
    const QString found = findNoCase(fi.path(), fi.fileName());
    QFile f(found);
    if (!regularfile::open(f, found)) return std::nullopt;
    return QString::fromLatin1(f.readAll());
}

// Goes over the source once and appends to a separate text, so the ampersand of an inserted
// reference is not escaped a second time.
QString WebPageCls::htmlText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '&': out += QLatin1String("&amp;"); break;
            case '<': out += QLatin1String("&lt;"); break;
            case '>': out += QLatin1String("&gt;"); break;
            case '"': out += QLatin1String("&quot;"); break;
            case '\'': out += QLatin1String("&#39;"); break;
            default: out += c;
        }
    }
    return out;
}

QString WebPageCls::UpdateHTML(const QString& html, const QString& tableID, const QString& caption, const HtmlTable& data,
                               bool headerRow) {
    // The closing quote belongs to the search text: without it the ID "T1" would also match a
    // table called "T12".
    const QString start = QStringLiteral("<table id=\"") + tableID + QLatin1Char('"');
    const qsizetype at = html.indexOf(start);
    if (at < 0) return html;
    const qsizetype end = html.indexOf(QLatin1String("</table>"), at);
    if (end < 0) return html;
    QString ins = QStringLiteral("<caption><strong>") + htmlText(caption) + QStringLiteral("</strong></caption>\r\n");
    for (qsizetype r = 0; r < data.size(); ++r) {
        // With headerRow set and three rows, row 0 gets th cells and rows 1 and 2 get td cells.
        const bool th = headerRow && r == 0;
        const QLatin1String open(th ? "<th>\r\n" : "<td>\r\n"), close(th ? "</th>\r\n" : "</td>\r\n");
        ins += QLatin1String("<tr>\r\n");
        for (const QString& cell : data[r]) ins += open + htmlText(cell) + close;
        ins += QLatin1String("</tr>\r\n");
    }
    QString out = html;
    out.insert(end, ins);
    return out;
}

bool WebPageCls::WriteFile(const QString& contents, const QString& file) {
    return textfile::writeAll(file, contents.toLatin1() + "\r\n");
}

bool WebPageCls::writeWebFile() {
    const QString path = svc().fileIo->projectPath(QStringLiteral("\\Defaults\\web.cfg"));
    // If web.cfg said "Web" and webServerDir still equals the project path made from it, "Web" is
    // written again and the setting stays relative. Any other folder is written as it stands in
    // webServerDir.
    const QString folder = !m_dirAsRead.isEmpty() && webServerDir == m_dirReadAs ? m_dirAsRead : webServerDir;
    const QString line = (webServerActive ? QStringLiteral("True,") : QStringLiteral("False,")) + folder;
    if (textfile::writeLines(path, {line})) return true;
    // Looked at only after a failed write, to choose between error 57 (the folder is there) and 76
    // (it is not).
    const bool dirOk = QFileInfo(QFileInfo(path).path()).isDir();
    msg::box(QStringLiteral("Error %1 = %2. Error writing web options to file! Please Contact\r\nfactory with this error.")
                 .arg(dirOk ? 57 : 76)
                 .arg(dirOk ? QStringLiteral("Device I/O error") : QStringLiteral("Path not found")),
             msg::Critical | msg::OKOnly);
    return false;
}

void WebPageCls::readWebFile() {
    const auto l = textfile::readLines(svc().fileIo->projectPath(QStringLiteral("\\Defaults\\web.cfg")),
                                       textfile::capFor(1, textfile::numberChars + 1 + textfile::pathChars));
    bool ok = l.has_value() && !l->isEmpty();
    // An empty first line is accepted without a message and leaves the current settings as they
    // are; a file without lines is reported.
    if (ok && !l->first().isEmpty()) {
        const QStringList f = l->first().split(QLatin1Char(','));
        if (f.size() < 2) {
            ok = false;
        } else {
            // A folder given relative to the project (as the demo ships it) is taken from there.
            QString folder = f[1];
            if (!folder.isEmpty() && QDir::isRelativePath(folder)) folder = svc().fileIo->projectPath(folder);
            if (svc().fileIo->DirExists(folder)) {
                // The switch is converted before any member is assigned, so a bad one leaves all
                // four members unchanged.
                const auto on = textfile::toSwitch(f[0]);
                if (!on) {
                    ok = false;
                } else {
                    webServerActive = *on;
                    webServerDir = folder;
                    m_dirAsRead = f[1];
                    m_dirReadAs = folder;
                }
            } else {
                // A folder that does not exist is not treated as damage: the pages are switched
                // off and both spellings forgotten, without a message.
                webServerActive = false;
                webServerDir.clear();
                m_dirAsRead.clear();
                m_dirReadAs.clear();
            }
        }
    }
    if (!ok)
        msg::box(QStringLiteral("The application has encountered and error while reading file \r\nweb.cfg. The file is damaged or missing."),
                 msg::OKOnly);
}

StatusPages& WebPageCls::statusPages() {
    if (!m_pages) m_pages = std::make_unique<StatusPages>(*this);
    return *m_pages;
}

