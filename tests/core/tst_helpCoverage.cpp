// The help names every menu caption of the main window and the title of every window the
// station can open, so that a window added later without help fails here.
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
