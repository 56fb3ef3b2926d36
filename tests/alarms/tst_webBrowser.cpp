// Status pages as a browser sees them: a station polling the controller simulator writes its
// pages, headless Chromium builds each page's DOM, and Python reads the tables back.
#include "comms/PollingFixture.h"

#include "alarms/AlarmLog.h"
#include "alarms/StatusPages.h"
#include "alarms/WebPageCls.h"
#include "comms/replyDecoder.h"
#include "platform/files/TextFile.h"

#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrl>

namespace {
// Written to a page without escaping, this name would become an extra image element and lose part
// of its text. The test looks for both.
const QString kHostile = QStringLiteral("A&B <img src=x onerror=alert(1)>");

// The parsed page: its tables in document order, and the number of elements for each tag name.
struct Dom {
    QJsonArray tables;
    QJsonObject elements;
    QJsonObject table(const QString& id) const {
        for (const auto t : tables)
            if (t.toObject()[QStringLiteral("id")].toString() == id) return t.toObject();
        // An unknown id gives an empty object, so rows() returns an empty list for a missing table
        // as well as for an empty one. Callers that expect no rows check the number of tables or
        // captions too.
        return {};
    }
    QList<QStringList> rows(const QString& id) const {
        QList<QStringList> out;
        for (const auto r : table(id)[QStringLiteral("rows")].toArray()) {
            QStringList cells;
            for (const auto c : r.toArray()) cells << c.toString();
            out << cells;
        }
        return out;
    }
    QStringList captions() const {
        QStringList out;
        for (const auto t : tables) out << t.toObject()[QStringLiteral("caption")].toString();
        return out;
    }
};

// The page's DOM as Chromium builds it, read back by Python's HTML parser.
std::optional<Dom> browse(const QString& file) {
    // Without the browser there is no result, and the callers assert on it, so the test fails
    // rather than being skipped.
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) return std::nullopt;
    // A fresh profile keeps the run apart from any browser already in use. It is declared before
    // the process, so the process is gone before the folder is deleted.
    QTemporaryDir profile;
    QProcess browser;
    browser.setStandardErrorFile(QProcess::nullDevice());
    browser.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                             QStringLiteral("--user-data-dir=") + profile.path(), QStringLiteral("--dump-dom"),
                             QUrl::fromLocalFile(file).toString()});
    if (!browser.waitForFinished(60000)) return std::nullopt;
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(KESTOVA_SOURCE_DIR "/tests/peers/page_dom.py")});
    py.write(browser.readAllStandardOutput());
    // Tells the reader that the input is complete; a script reading to the end of its input would
    // otherwise keep waiting.
    py.closeWriteChannel();
    // A timeout or an error code gives no result. Output that is not JSON would give a Dom without
    // tables instead.
    if (!py.waitForFinished(30000) || py.exitCode() != 0) return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    return Dom{o[QStringLiteral("tables")].toArray(), o[QStringLiteral("elements")].toObject()};
}

// Adds a web folder with the demo's page templates and an alarm log to the polling fixture, so
// that one cycle writes pages from live data.
class WebBrowserTest : public PollingTest {
protected:
    void SetUp() override {
        PollingTest::SetUp();
        webDir = projectPath(QStringLiteral("www"));
        QDir().mkpath(webDir);
        copyTree(demoFolder() + QStringLiteral("/Web"), webDir);
        web = services->webPage.get();
        web->webServerActive = true;
        web->webServerDir = webDir;
        alarmLog = std::make_unique<AlarmLog>();
        services->alarmLog = alarmLog.get();
    }
    void TearDown() override {
        // The services hold only a plain pointer to the log, so it is cleared before the log is
        // destroyed.
        services->alarmLog = nullptr;
        alarmLog.reset();
        PollingTest::TearDown();
    }
    // The spy is connected before the cycle starts. wait() then runs the event loop until the end
    // is signalled, and returns false after 30 seconds.
    bool cycle() {
        QSignalSpy done(&web->statusPages(), &StatusPages::cycleFinished);
        web->statusPages().writeStatusPages();
        return done.wait(30000);
    }
    WebPageCls* web = nullptr;
    QString webDir;
    std::unique_ptr<AlarmLog> alarmLog;
};

TEST_F(WebBrowserTest, PagesShowLiveValuesInputsAlarmsAndEscapedNames) {
    start(QStringLiteral("1:0"));
    ctrlDataCls& c = *services->ctrlData;
    commsCls& k = comms();
    c.deviceNames[0] = kHostile;
    c.deviceNames[1] = QStringLiteral("Spare");
    const QString tags[] = {QStringLiteral("PV1"), QStringLiteral("SP1")};
    for (int r = 0; r < 2; ++r) {
        k.tag(tagcol::DeviceOn, r) = 1;
        k.tag(tagcol::TagName, r) = tags[r];
        // Raw register values are scaled on the page: 253 becomes 25.3 and 300 becomes 30.0.
        k.tag(tagcol::ScaleFactor, r) = 0.1;
    }
    c.devSetup[0][3] = 16;
    c.devSetup[0][4] = 2;
    for (int i = 0; i < 16; ++i) c.diNames[0][i] = QStringLiteral("DI%1").arg(i + 1);
    c.outputNames[0][0] = QStringLiteral("Heat");
    c.outputNames[0][1] = QStringLiteral("Cool");
    ASSERT_TRUE(sim->command(QStringLiteral("set 1 60 253 300")).startsWith(QStringLiteral("ok")));
    // Three registers from 176 on. The inputs come eight to a register: 5 sets bits 0 and 2, which
    // are DI 1 and 3, and the 2 in the next register sets its bit 1, which is DI 10. The last 2
    // sets bit 1 of the outputs.
    ASSERT_TRUE(sim->command(QStringLiteral("set 1 176 5 2 2")).startsWith(QStringLiteral("ok")));  // DI 1, 3, 10; output 2
    // The decoder has to be in place before polling starts, since the replies are turned into the
    // register image through it.
    engine->setDecoder(decodePollReply);
    timer.start();
    // Waits for a register from each of the two groups set above, then stops polling so the values
    // stand still while the pages are written.
    ASSERT_TRUE(waitFor([&] { return k.rawRegisterImage[0][177] == 2 && k.rawRegisterImage[0][60] == 253; }));
    timer.stop();

    // 400 alarm rows, every fourth of device 0: the last tables are still filled.
    for (int r = 0; r < 400; ++r)
        ASSERT_TRUE(alarmLog->wPlcAlmToGrid(QStringLiteral("Alarm %1").arg(r + 1), r % 4 ? 7 : 0, 137, r % 16));
    ASSERT_TRUE(cycle());

    const auto dom = browse(webDir + QStringLiteral("/Device0.html"));
    ASSERT_TRUE(dom.has_value()) << "chromium or the DOM reader failed";
    EXPECT_EQ(dom->captions(), (QStringList{QStringLiteral("DEVICE INFORMATION"), QStringLiteral("LOOP DATA"), QStringLiteral("PROFILE STATUS"),
                                            QStringLiteral("SYSTEM ALARMS"), QStringLiteral("DIGITAL INPUTS"), QStringLiteral("DIGITAL OUTPUTS")}));
    EXPECT_EQ(dom->rows(QStringLiteral("table1")), (QList<QStringList>{{QStringLiteral("Device Name"), kHostile}}));
    // A second image would mean that the device name was taken as markup.
    EXPECT_EQ(dom->elements[QStringLiteral("img")].toInt(), 1);  // the logo only
    const auto loop = dom->rows(QStringLiteral("table2"));
    ASSERT_EQ(loop.size(), 2);
    EXPECT_TRUE(loop[0][0].startsWith(QStringLiteral("PV1 = ")));
    // Skips the six characters of "PV1 = " to reach the number.
    EXPECT_DOUBLE_EQ(loop[0][0].mid(6).toDouble(), 25.3);
    EXPECT_DOUBLE_EQ(loop[1][0].mid(6).toDouble(), 30.0);
    const auto alarms = dom->rows(QStringLiteral("table4"));
    // The table keeps one row for each row of the log. Rows of other devices stay blank, so Alarm
    // 5 is found at index 4 and not moved up to index 1.
    ASSERT_EQ(alarms.size(), 400);
    EXPECT_EQ(alarms[0], (QStringList{QStringLiteral("Alarm 1"), alarmLog->rows().rows()[0].time}));
    EXPECT_EQ(alarms[4][0], QStringLiteral("Alarm 5"));
    EXPECT_EQ(alarms[1], (QStringList{QString(), QString()}));
    const auto di = dom->rows(QStringLiteral("table5"));
    ASSERT_EQ(di.size(), 16);
    for (int i = 0; i < 16; ++i) {
        const bool on = i == 0 || i == 2 || i == 9;
        EXPECT_EQ(di[i], (QStringList{QStringLiteral("DI%1").arg(i + 1), on ? QStringLiteral("ON") : QStringLiteral("OFF")})) << i;
    }
    EXPECT_EQ(dom->rows(QStringLiteral("table6")),
              (QList<QStringList>{{QStringLiteral("Heat"), QStringLiteral("OFF")}, {QStringLiteral("Cool"), QStringLiteral("ON")}}));

    // Device 1 was not switched on. Its page names it as not active, and the other five tables
    // keep neither caption nor rows.
    const auto off = browse(webDir + QStringLiteral("/Device1.html"));
    ASSERT_TRUE(off.has_value());
    EXPECT_EQ(off->rows(QStringLiteral("table1")), (QList<QStringList>{{QStringLiteral("Spare"), QStringLiteral("Not Active")}}));
    EXPECT_EQ(off->captions(), (QStringList{QStringLiteral("DEVICE INFORMATION"), QString(), QString(), QString(), QString(), QString()}));
    for (const char* id : {"table2", "table3", "table4", "table5", "table6"}) EXPECT_TRUE(off->rows(QString::fromLatin1(id)).isEmpty()) << id;
}

// The tables are found by their exact text in the template. The capital letters of the first tag
// prevent a match although a browser treats both spellings alike, and "table10" must not be
// mistaken for "table1". Only table2 is filled.
TEST_F(WebBrowserTest, TablesNotWrittenExactlyAsTheTemplateRuleSaysStayEmpty) {
    services->ctrlData->controllerOn[0] = true;
    services->ctrlData->deviceNames[0] = QStringLiteral("Oven");
    const QString templ = QStringLiteral(
        "<!DOCTYPE html><html><body><TABLE id=\"table1\"></table><table id=\"table10\"></table>"
        "<table id=\"table2\"></table></body></html>");
    const QString file = webDir + QStringLiteral("/Odd.html");
    // The page is built straight from the template text, without a write cycle.
    ASSERT_TRUE(WebPageCls::WriteFile(web->statusPages().devicePage(0, templ), file));
    const auto dom = browse(file);
    ASSERT_TRUE(dom.has_value());
    // All three tables exist in the DOM, so the empty results below mean unfilled tables, not
    // missing ones.
    ASSERT_EQ(dom->tables.size(), 3);
    EXPECT_TRUE(dom->rows(QStringLiteral("table1")).isEmpty());
    EXPECT_TRUE(dom->rows(QStringLiteral("table10")).isEmpty());
    // No tags were set up here, which leaves a single row with one empty cell.
    EXPECT_EQ(dom->rows(QStringLiteral("table2")), (QList<QStringList>{{QString()}}));
    EXPECT_EQ(dom->table(QStringLiteral("table2"))[QStringLiteral("caption")].toString(), QStringLiteral("LOOP DATA"));
}
}  // namespace
