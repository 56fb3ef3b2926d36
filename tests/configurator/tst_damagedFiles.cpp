// A project file that is there but could not be read whole is never overwritten by a Save
// without the question tags.tgn asks, No by default: its rows that were not read would be
// written empty. A file that is missing is written as the grid holds it.
#include "ConfigFixture.h"

#include "configurator/frmHardwareConfig.h"
#include "platform/files/TextFile.h"

#include <QTest>

#include <functional>

namespace {
QString question(const QString& file) {
    return QStringLiteral("%1 could not be read whole when the configurator opened. Writing it now would store empty "
                          "entries in place of those that could not be read.\r\nWrite %1 anyway?")
        .arg(file);
}
}  // namespace

class DamagedFileTest : public ConfigTest {
protected:
    void TearDown() override {
        closeWindow();
        ConfigTest::TearDown();
    }
    void openWindow() {
        w = std::make_unique<frmHardwareConfig>();
        w->show();
        w->load(folder());
    }
    void closeWindow() {
        // Closing asks; the answers let the window go without saving.
        answers = {msg::Yes, msg::No};
        w.reset();
    }
    std::unique_ptr<frmHardwareConfig> w;
};

TEST_F(DamagedFileTest, ASaveAsksBeforeOverwritingAFileThatCouldNotBeReadWhole) {
    const struct {
        const char* file;
        const char* damage;
        int goodRows;  // rows read whole before the damage
        std::function<void(QStringList&)> apply;
    } cases[] = {
        {"ctrlNum.cfg", "x as a count", 2, [](QStringList& l) { l[2] = QStringLiteral("1,0,0,0,0,0,x"); }},
        {"ctrlNum.cfg", "x as the first count", 0, [](QStringList& l) { l[0] = QStringLiteral("x,0,0,0,0,0,x"); }},
        {"ctrlNum.cfg", "10 lines", 10, [](QStringList& l) { l = l.mid(0, 10); }},
        {"ctrlNum.cfg", "127 lines", 127, [](QStringList& l) { l.removeLast(); }},
        {"diNames.cfg", "50 lines", 50, [](QStringList& l) { l = l.mid(0, 50); }},
        {"Options.cfg", "empty", 0, [](QStringList& l) { l.clear(); }},
        {"OptionsEnable.cfg", "x as an enable", 0, [](QStringList& l) { l[0] = QStringLiteral("1,x"); }},
        {"doNames.cfg", "one line", 1, [](QStringList& l) { l = l.mid(0, 1); }},
        {"procAlmNames.cfg", "100 lines", 100, [](QStringList& l) { l = l.mid(0, 100); }},
        {"screens.cfg", "a line without its comma", 3, [](QStringList& l) { l[3].remove(QLatin1Char(',')); }},
        {"screens.cfg", "the last switch neither True nor False", 35,
         [](QStringList& l) { l[35] = QStringLiteral("Help,maybe"); }},
        {"screens.cfg", "20 lines", 20, [](QStringList& l) { l = l.mid(0, 20); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.damage);
        const QString file = QString::fromLatin1(c.file);
        dir = std::make_unique<QTemporaryDir>();
        qputenv("KESTOVA_MODSERV_INI", modservPath().toLocal8Bit());
        copyDemo();
        const QStringList good = *textfile::readLines(path(file));
        QStringList damaged = good;
        c.apply(damaged);
        textfile::writeLines(path(file), damaged);
        const auto before = snapshot(folder(), modservPath());
        boxes.clear();
        openWindow();
        ASSERT_EQ(boxes.size(), 1);  // the reader's own message
        EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral(". The file is damaged or missing.")));

        // No leaves every file as it was; so do the default answer and No at the save on
        // leaving (asked of the first case).
        boxes.clear();
        answers = {msg::No};
        w->mnuSave->trigger();
        QStringList asked{question(file)};
        if (&c == &cases[0]) {
            w->mnuSave->trigger();  // unanswered: the default button
            answers = {msg::Yes, msg::Yes, msg::No};
            EXPECT_TRUE(w->config.confirmClose());
            asked << question(file) << QStringLiteral("Quit Configurator?") << QStringLiteral("Save changes on exit?")
                  << question(file);
        }
        ASSERT_EQ(texts(), asked);
        EXPECT_EQ(boxes[0].title, QStringLiteral("BRK Kestova Config"));
        EXPECT_EQ(boxes[0].style, msg::YesNo | msg::Exclamation | msg::DefaultButton2);
        auto after = snapshot(folder(), modservPath());
        after.remove(QStringLiteral("loopDec.cfg"));  // written only on leaving
        EXPECT_EQ(after.keys(), before.keys());
        for (auto it = before.begin(); it != before.end(); ++it)
            EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString();

        // Yes writes the whole file: the rows read stay as read.
        boxes.clear();
        answers = {msg::Yes};
        w->mnuSave->trigger();
        EXPECT_EQ(texts(), QStringList{question(file)});
        const QStringList written = *textfile::readLines(path(file));
        EXPECT_EQ(written.size(), file == QLatin1String("screens.cfg") ? 36 : 128);
        EXPECT_EQ(written.mid(0, c.goodRows), good.mid(0, c.goodRows));
        if (&c == &cases[0]) {
            // Written whole, the file is asked about no more.
            boxes.clear();
            w->mnuSave->trigger();
            EXPECT_TRUE(boxes.isEmpty());
        }
        closeWindow();
    }
}

TEST_F(DamagedFileTest, AMissingFileOrOneRestoredWholeIsWrittenWithoutAQuestion) {
    copyDemo();
    QFile::remove(path(QStringLiteral("ctrlNum.cfg")));
    const QStringList di = *textfile::readLines(path(QStringLiteral("diNames.cfg")));
    textfile::writeLines(path(QStringLiteral("diNames.cfg")), di.mid(0, 5));
    openWindow();
    ASSERT_EQ(boxes.size(), 2);
    answers = {msg::Yes};
    w->config.restore(QStringLiteral("DI Tags"));
    boxes.clear();
    w->mnuSave->trigger();
    EXPECT_TRUE(boxes.isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(textfile::readLines(path(QStringLiteral("ctrlNum.cfg")))->size(), 128);
    EXPECT_EQ(*textfile::readLines(path(QStringLiteral("diNames.cfg"))),
              *textfile::readLines(path(QStringLiteral("diNamesDef.cfg"))));
}
