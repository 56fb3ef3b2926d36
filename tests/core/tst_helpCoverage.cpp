// The help names every menu caption of the main window and the title of every window the
// station can open, so that a window added later without help fails here.
//
// It also holds the help to what an operator relies on: every link and picture leads somewhere,
// every message it quotes stands word for word in the code, every icon-only toolbar has its key,
// and no page shows a test's scratch folder.
//
// Matching: the help pages' text (tags removed, entities decoded, blanks collapsed) must hold
// the caption exactly, '&' mnemonics removed. Titles that carry what the project or the moment
// gives (a device's name, a bank's or trend's number, a file or schedule name) match where the
// help writes that part as "<device>" or "<n>", or, for a title built in the code from a fixed
// text and a name, where the help holds the fixed text.
#include "app/frmMain.h"
#include "comms/ctrlDataCls.h"
#include "core/browseDir.h"
#include "platform/widgets/CommonDialog.h"
#include "support/MainWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QImageReader>
#include <QMap>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>

namespace {
QString collapse(QString s) { return s.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed(); }

// Every page of the help as plain text.
QString helpText() {
    QString all;
    QDirIterator it(QStringLiteral(KESTOVA_SOURCE_DIR "/docs/help"), {QStringLiteral("*.html")}, QDir::Files);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly)) continue;
        QString t = QString::fromUtf8(f.readAll());
        t.remove(QRegularExpression(QStringLiteral("<(style|script)[^>]*>.*?</\\1>"), QRegularExpression::DotMatchesEverythingOption));
        t.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
        t.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
        t.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
        t.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        t.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        t.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
        t.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        all += collapse(t) + QLatin1Char('\n');
    }
    return all;
}

QString decodeEntities(QString t) {
    t.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    t.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    t.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    t.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    t.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    t.replace(QStringLiteral("&#x27;"), QStringLiteral("'"));
    t.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return t;
}

const QString kHelpDir = QStringLiteral(KESTOVA_SOURCE_DIR "/docs/help/");

// The pages by file name, as they stand.
QMap<QString, QString> helpPages() {
    QMap<QString, QString> pages;
    for (const QString& name : QDir(kHelpDir).entryList({QStringLiteral("*.html")}, QDir::Files)) {
        QFile f(kHelpDir + name);
        if (f.open(QIODevice::ReadOnly)) pages[name] = QString::fromUtf8(f.readAll());
    }
    return pages;
}

QSet<QString> idsOf(const QString& page) {
    QSet<QString> ids;
    static const QRegularExpression id(QStringLiteral("\\sid=\"([^\"]+)\""));
    for (auto m = id.globalMatch(page); m.hasNext();) ids.insert(m.next().captured(1));
    return ids;
}

// Every string literal of the station's and the configurator's code, as a message shows it: escapes
// decoded, line breaks as blanks, split where .arg() fills something in; literals that follow
// each other with nothing between them are one.
QStringList codeLiterals() {
    QStringList out;
    const QRegularExpression charLiteral(QStringLiteral("'(?:[^'\\\\\n]|\\\\.)'"));
    const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\n]|\\\\.)*)\""));
    const QRegularExpression placeholder(QStringLiteral("%\\d"));
    for (const char* folder : {"app", "core", "comms", "security", "thumbnails", "alarms", "logging", "trends", "astrel",
                               "profilers", "configurator", "platform"}) {
        QDirIterator it(QStringLiteral(KESTOVA_SOURCE_DIR "/") + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QString code = QString::fromUtf8(f.readAll()).replace(charLiteral, QStringLiteral("' '"));
            QString joined;
            qsizetype lastEnd = -1;
            auto flush = [&] {
                for (const QString& part : joined.split(placeholder)) {
                    const QString t = collapse(part);
                    if (!t.isEmpty()) out << t;
                }
                joined.clear();
            };
            for (auto m = literal.globalMatch(code); m.hasNext();) {
                const auto hit = m.next();
                QString text = hit.captured(1);
                text.replace(QStringLiteral("\\r"), QStringLiteral(" ")).replace(QStringLiteral("\\n"), QStringLiteral(" "));
                text.replace(QStringLiteral("\\t"), QStringLiteral(" ")).replace(QStringLiteral("\\\""), QStringLiteral("\""));
                text.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
                if (lastEnd < 0 || !code.mid(lastEnd, hit.capturedStart() - lastEnd).trimmed().isEmpty()) flush();
                joined += text;
                lastEnd = hit.capturedEnd();
            }
            flush();
        }
    }
    return out;
}

// True when `piece` is made of code literals word for word: it may begin inside one literal and end
// inside another, and every literal between stands whole.
bool madeOfLiterals(const QString& piece, const QStringList& literals) {
    QSet<qsizetype> reached{0};
    QList<qsizetype> todo{0};
    while (!todo.isEmpty()) {
        const qsizetype at = todo.takeFirst();
        const QString rest = piece.mid(at);
        for (const QString& lit : literals) {
            if (at == 0) {
                if (lit.contains(rest)) return true;
                // The piece's beginning as the end of a literal.
                const QString head = rest.left(std::min({rest.size(), lit.size(), qsizetype(6)}));
                for (qsizetype from = lit.indexOf(head); from >= 0; from = lit.indexOf(head, from + 1)) {
                    const QString tail = lit.mid(from);
                    if (rest.startsWith(tail)) {
                        qsizetype next = tail.size();
                        while (next < piece.size() && piece.at(next).isSpace()) ++next;
                        if (!reached.contains(next)) reached.insert(next), todo << next;
                    }
                }
            } else if (lit.startsWith(rest)) {
                return true;
            } else if (rest.startsWith(lit)) {
                qsizetype next = at + lit.size();
                while (next < piece.size() && piece.at(next).isSpace()) ++next;
                if (next >= piece.size()) return true;
                if (!reached.contains(next)) reached.insert(next), todo << next;
            }
        }
    }
    return false;
}

QString withoutMnemonics(QString caption) {
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return collapse(caption);
}

void collectCaptions(const QList<QAction*>& actions, const QString& path, QStringList& out) {
    for (QAction* a : actions) {
        if (a->isSeparator()) continue;
        const QString caption = withoutMnemonics(a->text());
        out << caption;
        if (QMenu* m = a->menu()) collectCaptions(m->actions(), path + caption + QStringLiteral(", "), out);
    }
}

void collectActions(const QList<QAction*>& actions, QList<QAction*>& out) {
    for (QAction* a : actions) {
        if (a->isSeparator()) continue;
        if (QMenu* m = a->menu())
            collectActions(m->actions(), out);
        else
            out << a;
    }
}

// A title the help covers: as it stands, or with its variable part written as the help writes it.
bool covered(const QString& help, const QString& title, const QStringList& deviceNames) {
    const QString t = collapse(title);
    if (t.isEmpty() || help.contains(t)) return true;
    QString generic = t;
    generic.replace(QRegularExpression(QStringLiteral("\\d+$")), QStringLiteral("<n>"));
    if (generic != t && help.contains(generic)) return true;
    for (const QString& name : deviceNames)
        if (!name.isEmpty() && t.endsWith(name) && help.contains(collapse(t.chopped(name.size())) + QStringLiteral(" <device>")))
            return true;
    return false;
}
}  // namespace

class HelpCoverageTest : public MainWindowTest {
protected:
    QStringList deviceNames() const {
        QStringList names;
        for (const QString& n : services->ctrlData->deviceNames) names << n;
        return names;
    }
};

TEST_F(HelpCoverageTest, EveryMenuCaptionOfTheMainWindowIsInTheHelp) {
    const QString help = helpText();
    ASSERT_FALSE(help.isEmpty());
    QStringList captions;
    collectCaptions(main->menuBar()->actions(), QString(), captions);
    ASSERT_GT(captions.size(), 60);  // the whole tree was walked, banks included
    for (const QString& c : captions) EXPECT_TRUE(help.contains(c)) << "menu caption missing from the help: " << c.toStdString();
}

// Every item of the main menu is chosen in turn over the demo project; the title of every window
// that shows (child windows, dialogs) must be in the help. Modal windows are noted and cancelled.
TEST_F(HelpCoverageTest, EveryWindowTheMenuOpensIsInTheHelp) {
    // Items that open no window of the station here: Exit ends the process, Kestova Help hands
    // the page to the desktop's browser.
    const QSet<QString> notOpened = {QStringLiteral("mnuFileExit"), QStringLiteral("mnuEhelp")};
    CommonDialog::setHandler([](const CommonDialog&, bool) { return std::optional<QString>(); });
    setBrowseForFolderHandler([](const QString&, const QString&) { return QString(); });

    QSet<QString> titles;
    struct Watcher : QObject {
        QSet<QString>* titles;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Show)
                if (auto* w = qobject_cast<QWidget*>(o); w && (w->isWindow() || qobject_cast<QMdiSubWindow*>(w))) {
                    titles->insert(w->windowTitle());
                    if (auto* d = qobject_cast<QDialog*>(w); d && d->isModal())
                        QTimer::singleShot(0, d, [d, this] {
                            titles->insert(d->windowTitle());
                            d->reject();
                        });
                }
            return false;
        }
    } watcher;
    watcher.titles = &titles;
    qApp->installEventFilter(&watcher);

    QList<QAction*> actions;
    collectActions(main->menuBar()->actions(), actions);
    int opened = 0;
    for (QAction* a : actions) {
        if (notOpened.contains(a->objectName()) || !a->isEnabled()) continue;
        const qsizetype before = titles.size();
        a->trigger();
        QTest::qWait(50);
        for (QMdiSubWindow* w : main->mdiArea->subWindowList()) titles.insert(w->windowTitle());
        if (titles.size() > before) ++opened;
        // Display windows would refuse the set-up commands that follow: each is closed again.
        for (QMdiSubWindow* w : main->mdiArea->subWindowList())
            if (w != services->alarmLog && static_cast<QWidget*>(w) != static_cast<QWidget*>(services->logger)) w->close();
        QTest::qWait(20);
    }
    qApp->removeEventFilter(&watcher);
    EXPECT_GT(opened, 25);  // the demo's devices let every view open

    const QString help = helpText();
    for (const QString& t : titles)
        EXPECT_TRUE(covered(help, t, deviceNames())) << "window title missing from the help: " << t.toStdString();
}

// Windows that open from other windows (schedule start, trend set-up, search, notes ...): the
// caption that each window class is given in the code. A title built from a fixed text and a
// name or number counts by its fixed text.
TEST_F(HelpCoverageTest, EveryWindowCaptionInTheCodeIsInTheHelp) {
    // Set in a constructor and always replaced before the window shows (by the bank's number,
    // by "Logging Setup for" and the device's name).
    const QSet<QString> neverShown = {QStringLiteral("Device Thumbnails- Bank 1"), QStringLiteral("Device Log Setup")};
    const QRegularExpression caption(
        QStringLiteral("(?:setWindowTitle|MdiChild|logSetupDialog|SettingsDialog)\\(\\s*(?:QStringLiteral|QString::fromLatin1|tr)\\(\"((?:[^\"\\\\]|\\\\.)*)\"\\)"));
    const QString help = helpText();
    int seen = 0;
    const QStringList folders = {QStringLiteral("app"),     QStringLiteral("core"),    QStringLiteral("comms"),
                                 QStringLiteral("security"), QStringLiteral("thumbnails"), QStringLiteral("alarms"),
                                 QStringLiteral("logging"), QStringLiteral("trends"),  QStringLiteral("astrel"),
                                 QStringLiteral("profilers"), QStringLiteral("configurator"), QStringLiteral("platform")};
    for (const QString& folder : folders) {
        QDirIterator it(QStringLiteral(KESTOVA_SOURCE_DIR "/") + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString code = QString::fromUtf8(f.readAll());
            for (auto m = caption.globalMatch(code); m.hasNext();) {
                const QString literal = m.next().captured(1);
                if (neverShown.contains(literal)) continue;
                ++seen;
                // The fixed text up to a placeholder; a name added after it is the caller's.
                const QString fixed = collapse(literal.left(literal.indexOf(QLatin1Char('%')) < 0 ? literal.size()
                                                                                                   : literal.indexOf(QLatin1Char('%'))))
                                          .remove(QRegularExpression(QStringLiteral("[:\\s]+$")));
                EXPECT_TRUE(fixed.isEmpty() || help.contains(fixed))
                    << "window caption missing from the help: " << literal.toStdString() << " (" << f.fileName().toStdString() << ")";
            }
        }
    }
    EXPECT_GT(seen, 30);
}

// Every link leads to a page of the help (and to an anchor on it), every picture is there, and
// every page can be reached from the contents.
TEST(HelpPages, EveryLinkAndPictureResolves) {
    const QMap<QString, QString> pages = helpPages();
    ASSERT_TRUE(pages.contains(QStringLiteral("KestovaHelp.html")));
    const QRegularExpression ref(QStringLiteral("\\s(href|src)=\"([^\"]*)\""));
    QSet<QString> linked{QStringLiteral("KestovaHelp.html")};
    int links = 0, pictures = 0;
    for (auto p = pages.cbegin(); p != pages.cend(); ++p) {
        for (auto m = ref.globalMatch(p.value()); m.hasNext();) {
            const auto hit = m.next();
            const QString target = hit.captured(2);
            if (target.startsWith(QLatin1String("http:")) || target.startsWith(QLatin1String("https:")) ||
                target.startsWith(QLatin1String("mailto:")))
                continue;
            const QString file = target.section(QLatin1Char('#'), 0, 0), anchor = target.section(QLatin1Char('#'), 1);
            const QString page = file.isEmpty() ? p.key() : file;
            EXPECT_TRUE(QFileInfo(kHelpDir + page).isFile()) << p.key().toStdString() << ": no file " << target.toStdString();
            if (hit.captured(1) == QLatin1String("src")) {
                ++pictures;
                EXPECT_FALSE(QImageReader(kHelpDir + page).read().isNull()) << p.key().toStdString() << ": not a picture " << target.toStdString();
                continue;
            }
            ++links;
            if (pages.contains(page)) linked.insert(page);
            if (!anchor.isEmpty()) {
                EXPECT_TRUE(idsOf(pages.value(page)).contains(anchor)) << p.key().toStdString() << ": no anchor " << target.toStdString();
            }
        }
    }
    for (const QString& name : pages.keys()) EXPECT_TRUE(linked.contains(name)) << "no page links to " << name.toStdString();
    EXPECT_GT(links, 300);
    EXPECT_GT(pictures, 40);
}

// A message the help quotes (class "msg") is the station's own, word for word: each part between
// the places the station fills in ("<n>", "<name>", "...") stands in the code.
TEST(HelpPages, EveryQuotedMessageStandsInTheCode) {
    const QStringList literals = codeLiterals();
    ASSERT_GT(literals.size(), 1000);
    const QRegularExpression quoted(QStringLiteral("<span class=\"msg\">(.*?)</span>"), QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression filled(QStringLiteral("<[^>]*>|\\.\\.\\.|\u2026"));
    int checked = 0;
    const QMap<QString, QString> pages = helpPages();
    for (auto p = pages.cbegin(); p != pages.cend(); ++p) {
        for (auto m = quoted.globalMatch(p.value()); m.hasNext();) {
            QString text = m.next().captured(1);
            text.replace(QRegularExpression(QStringLiteral("<br\\s*/?>")), QStringLiteral(" "));
            text = decodeEntities(text);
            for (const QString& part : text.split(filled)) {
                const QString piece = collapse(part);
                if (piece.size() < 4) continue;
                ++checked;
                EXPECT_TRUE(madeOfLiterals(piece, literals)) << p.key().toStdString() << ": not in the code: \"" << piece.toStdString() << "\"";
            }
        }
    }
    EXPECT_GT(checked, 150);
}

// Each button of an icon-only toolbar (an icon and a tool tip in the code) has its row in the key:
// the icon's picture and the button's name in one row.
TEST(HelpPages, EveryIconToolbarButtonIsInTheKey) {
    const QString key = helpPages().value(QStringLiteral("toolbars.html"));
    ASSERT_FALSE(key.isEmpty());
    QStringList rows;
    for (auto m = QRegularExpression(QStringLiteral("<tr>(.*?)</tr>"), QRegularExpression::DotMatchesEverythingOption).globalMatch(key);
         m.hasNext();)
        rows << decodeEntities(m.next().captured(1));
    const QRegularExpression iconThenTip(
        QStringLiteral("QStyle::(SP_\\w+)\\)?\\s*,\\s*(?:QStringLiteral\\()?\"([^\"]+)\""));
    const QRegularExpression tipThenIcon(QStringLiteral("\"([^\"]+)\"\\s*,\\s*QStyle::(SP_\\w+)"));
    int buttons = 0;
    for (const char* folder : {"app", "core", "security", "thumbnails", "alarms", "logging", "trends", "astrel", "profilers"}) {
        QDirIterator it(QStringLiteral(KESTOVA_SOURCE_DIR "/") + QLatin1String(folder), {QStringLiteral("*.cpp")}, QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString code = QString::fromUtf8(f.readAll());
            QList<std::pair<QString, QString>> found;
            for (auto m = iconThenTip.globalMatch(code); m.hasNext();) {
                const auto h = m.next();
                found << std::pair{h.captured(1), h.captured(2)};
            }
            for (auto m = tipThenIcon.globalMatch(code); m.hasNext();) {
                const auto h = m.next();
                found << std::pair{h.captured(2), h.captured(1)};
            }
            for (const auto& button : found) {
                const QString& icon = button.first;
                const QString& name = button.second;
                ++buttons;
                const QString picture = QStringLiteral("images/icons/") + icon + QStringLiteral(".png");
                const bool inKey = std::any_of(rows.cbegin(), rows.cend(), [&](const QString& r) {
                    return r.contains(picture) && r.contains(QStringLiteral("<td>") + name);
                });
                EXPECT_TRUE(inKey) << "toolbar button missing from the key: " << name.toStdString() << " (" << icon.toStdString() << ", "
                                   << f.fileName().toStdString() << ")";
            }
        }
    }
    EXPECT_GT(buttons, 50);
}

// What an operator never sees: a test's scratch folder, a user the demo does not have.
TEST(HelpPages, NoPageShowsATestFolder) {
    const QMap<QString, QString> pages = helpPages();
    for (auto p = pages.cbegin(); p != pages.cend(); ++p)
        for (const QString& bad : {QStringLiteral("/tmp/"), QStringLiteral("qt_temp"), QStringLiteral("Kestova Admin")})
            EXPECT_FALSE(p.value().contains(bad)) << p.key().toStdString() << " shows " << bad.toStdString();
}
