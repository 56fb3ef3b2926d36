#pragma once
// The web page service: the status pages' switch and folder (web.cfg), the cached page
// template, the filling of one table of a page and the writing of a page file.
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class StatusPages;

// A table of texts: rows of cells, every row with the same number of cells.
using HtmlTable = QList<QStringList>;

class WebPageCls {
public:
    WebPageCls();
    ~WebPageCls();

    bool webServerActive = false;
    QString webServerDir;
    bool webpageUpdateDisable = false;  // set and cleared by the settings windows; stored only

    // The template text, read once and cached; "" (and nothing cached) while it cannot be read.
    QString ReadDefaultFile(const QString& file);
    void ClearDefaultFile() { m_defaultFileText.clear(); }
    // The whole file as Latin-1 text; nullopt when it cannot be read. The name is matched
    // without regard to case, as on the station's original platform.
    static std::optional<QString> ReadFile(const QString& file);
    // html with the caption and rows inserted just before the closing tag of the table whose
    // start tag begins `<table id="tableID"`; html unchanged when there is no such table.
    static QString UpdateHTML(const QString& html, const QString& tableID, const QString& caption, const HtmlTable& data,
                              bool headerRow);
    // &, <, >, " and ' as character references: text from devices and users never becomes markup.
    static QString htmlText(const QString& text);
    // Replaces the file whole with contents and CR LF; False when it cannot be written.
    static bool WriteFile(const QString& contents, const QString& file);
    // A file of the folder whose name matches without regard to case; the plain path when none does.
    static QString findNoCase(const QString& folder, const QString& name);

    // web.cfg: "True|False,<folder>". The writer shows its own failure and returns False.
    bool writeWebFile();
    void readWebFile();

    // The one-second tick of the status pages and the automatic log-out.
    StatusPages& statusPages();

private:
    QString m_defaultFileText;
    // The folder as web.cfg gave it (relative to the project in the demo) and the folder that
    // names: an unchanged folder is written back as it was read.
    QString m_dirAsRead, m_dirReadAs;
    std::unique_ptr<StatusPages> m_pages;
};
