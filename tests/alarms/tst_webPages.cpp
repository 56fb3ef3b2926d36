// Filling a page's tables, the web settings file, the profile-status texts, the page cycle on
// its one-second tick and the automatic log-out.
#include "support/TestSupport.h"

#include "alarms/StatusPages.h"
#include "alarms/WebPageCls.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/fileIoCls.h"
#include "platform/files/TextFile.h"
#include "security/securityCls.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
// Six tables with the ids table1 to table6, each closing tag at the start of its own line, so a
// filled page can be checked table by table. Only table1 already has a row. The text ends at the
// closing html tag without a line end, which matters for the page-ending check further down.
const QString kTemplate = QStringLiteral(
    "<html><body>\r\n<table id=\"table1\"><tr><th>head</th></tr>\r\n</table>\r\n<table id=\"table2\">\r\n</table>\r\n"
    "<table id=\"table3\">\r\n</table>\r\n<table id=\"table4\">\r\n</table>\r\n<table id=\"table5\">\r\n</table>\r\n"
    "<table id=\"table6\">\r\n</table>\r\n</body></html>");

// The insertion point is the table's closing tag, so the row already there stays first and the
// caption comes after it, just ahead of the new rows. The last argument is true here, which turns
// the single row's cells into heading cells.
TEST(UpdateHtml, InsertsCaptionAndRowsBeforeTheTablesClosingTag) {
    const QString html = QStringLiteral("<p><table id=\"table1\"><tr><th>x</th></tr></table></p>");
    const QString out = WebPageCls::UpdateHTML(html, QStringLiteral("table1"), QStringLiteral("DEVICE INFORMATION"),
                                               {{QStringLiteral("Device Name"), QStringLiteral("Oven 1")}}, true);
    EXPECT_EQ(out, QStringLiteral("<p><table id=\"table1\"><tr><th>x</th></tr>"
                                  "<caption><strong>DEVICE INFORMATION</strong></caption>\r\n<tr>\r\n<th>\r\nDevice Name</th>\r\n"
                                  "<th>\r\nOven 1</th>\r\n</tr>\r\n</table></p>"));
}

// The opening tag is matched as literal text, not parsed. Upper case, an attribute ahead of the
// id, single quotes or a longer id such as table10 all miss, and so does a table without a closing
// tag. In each case the input must come back unchanged, with no caption added.
TEST(UpdateHtml, TablesThatAreNotExactlyTheIdGetNothing) {
    const HtmlTable rows{{QStringLiteral("v")}};
    const QString cases[] = {
        QStringLiteral("<TABLE id=\"table1\"></table>"),
        QStringLiteral("<table class=\"x\" id=\"table1\"></table>"),
        QStringLiteral("<table id=\"table10\"></table>"),
        QStringLiteral("<table id='table1'></table>"),
        QStringLiteral("<table id=\"table1\">"),  // never closed
    };
    for (const QString& html : cases)
        EXPECT_EQ(WebPageCls::UpdateHTML(html, QStringLiteral("table1"), QStringLiteral("C"), rows, false), html) << html.toStdString();
}

TEST(UpdateHtml, OnlyTheFirstRowIsAHeadingRowAndTwoCallsStackUp) {
    const HtmlTable rows{{QStringLiteral("a")}, {QStringLiteral("b")}, {QStringLiteral("c")}};
    // With the heading flag on, three one-cell rows give one heading cell and two plain cells; the
    // flag reaches no further than row one.
    QString out = WebPageCls::UpdateHTML(QStringLiteral("<table id=\"t\"></table>"), QStringLiteral("t"), QStringLiteral("ONE"), rows, true);
    EXPECT_EQ(out.count(QStringLiteral("<th>")), 1);
    EXPECT_EQ(out.count(QStringLiteral("<td>")), 2);
    // The second call works on the output of the first and inserts at the same closing tag, so ONE
    // stays ahead of TWO and nothing is replaced. Filling a page twice from its own output would
    // therefore double its rows; a page has to start from the template again.
    out = WebPageCls::UpdateHTML(out, QStringLiteral("t"), QStringLiteral("TWO"), rows, false);
    EXPECT_LT(out.indexOf(QStringLiteral("ONE")), out.indexOf(QStringLiteral("TWO")));
    EXPECT_EQ(out.count(QStringLiteral("<caption>")), 2);
    EXPECT_TRUE(out.endsWith(QStringLiteral("</tr>\r\n</table>")));
}

// Both the caption and the cells pass through escaping, including double and single quotes. The
// table's own tags are added around the escaped text, so a name read from a device shows as text
// and cannot open an element.
TEST(UpdateHtml, TextFromDevicesNeverBecomesMarkup) {
    const QString out = WebPageCls::UpdateHTML(QStringLiteral("<table id=\"t\"></table>"), QStringLiteral("t"), QStringLiteral("A<B"),
                                               {{QStringLiteral("A&B <img src=x onerror=alert(1)> \"q\" 'q'")}}, false);
    EXPECT_TRUE(out.contains(QStringLiteral("A&amp;B &lt;img src=x onerror=alert(1)&gt; &quot;q&quot; &#39;q&#39;")));
    EXPECT_TRUE(out.contains(QStringLiteral("A&lt;B")));
    EXPECT_FALSE(out.contains(QStringLiteral("<img")));
}

TEST(UpdateHtml, NoBoundOnWhereATableStands) {
    // The 70000 leading characters put the table beyond position 65535, so a search that stopped
    // there or kept its position in 16 bits would miss it.
    const QString html = QString(70000, QLatin1Char('x')) + QStringLiteral("<table id=\"table6\"></table>");
    const QString out = WebPageCls::UpdateHTML(html, QStringLiteral("table6"), QStringLiteral("DIGITAL OUTPUTS"), {{QStringLiteral("DO1")}}, false);
    EXPECT_TRUE(out.contains(QStringLiteral("DO1")));
}

TEST(ProfileText, AstrelRows) {
    std::array<int16_t, 180> w{};
    // The lambda holds the array by reference, so later changes to w are seen by the next call
    // without building a new reader. An index outside 0 to 179 throws instead of reading past the
    // array.
    const RawWords raw = [&w](int k) { return w.at(k); };
    // Several words carry two values, one per byte. Word 31 is 2 * 256 + 5, giving 2 minutes and 5
    // seconds after the 1 hour of word 30. Word 26 has the year 26 in its high byte and the month
    // 12 in its low byte, word 27 the day 17 in its high byte, and word 28 the time 9:30.
    w[15] = 4, w[29] = 3, w[30] = 1, w[31] = 2 * 256 + 5, w[26] = int16_t(26 * 256 + 12), w[27] = 17 * 256, w[28] = 9 * 256 + 30;
    auto rows = pagetext::astrelProfileStatus(raw, QStringLiteral("SOAK1"));
    EXPECT_EQ(rows[0], QStringLiteral("Schedule Running Is: SOAK1"));
    EXPECT_EQ(rows[1], QStringLiteral("Stage #3 In Hold: Time Remaining: 01:02:05 (H:M:S)"));
    EXPECT_EQ(rows[2], QStringLiteral("Sched Est Complete = 12/17/26-09:30"));
    // Only the state word changes from 4 to 64, so the same stage and time words now read as
    // running instead of held.
    w[15] = 64;
    EXPECT_EQ(pagetext::astrelProfileStatus(raw, QString())[1], QStringLiteral("Running Stage #3 Time Remaining: 01:02:05 (H:M:S)"));
    w[15] = 1;
    rows = pagetext::astrelProfileStatus(raw, QStringLiteral("S"));
    EXPECT_EQ(rows, (ProfileRows{QStringLiteral("Schedule Loaded Is: S"), QStringLiteral("Device In Manual Mode."), QStringLiteral("Sched Is Not Running:")}));
    // State 3 is none of the states with a text, and the result is a full set of empty rows, not
    // the rows of a neighbouring state.
    w[15] = 3;
    EXPECT_EQ(pagetext::astrelProfileStatus(raw, QStringLiteral("S")), ProfileRows{});
}

TEST(ProfileText, TSeriesAndQuillonRows) {
    std::array<int16_t, 180> w{};
    const RawWords raw = [&w](int k) { return w.at(k); };
    // Word 6 packs profile and step as hundreds and remainder: 412 is profile 4, step 12. Word 10
    // is in hundredths, so 250 shows as 2.5, without a trailing zero.
    w[4] = 1, w[6] = 412, w[10] = 250;
    auto rows = pagetext::tSeriesProfileStatus(raw);
    EXPECT_EQ(rows, (ProfileRows{QStringLiteral("Device In Run Mode."), QStringLiteral("Running Profile #4"),
                                 QStringLiteral("Step # 12 - Seg Time Remaining: 2.5")}));
    // With both 1 and 4 set the device counts as static, so 4 has to be looked at before 1 is
    // taken as run mode. The third row is then left empty.
    w[4] = 1 | 4;
    EXPECT_EQ(pagetext::tSeriesProfileStatus(raw), (ProfileRows{QStringLiteral("Device In Static Mode"), QStringLiteral("Profile Is Not Running"), QString()}));
    w[4] = 0;
    EXPECT_EQ(pagetext::tSeriesProfileStatus(raw), ProfileRows{});

    // Clearing the array removes the words of the previous controller family, which would
    // otherwise be read under a different meaning. The reader still refers to the same array.
    w = {};
    // Here 150 hundredths show as 1.50 with two fixed decimals, unlike the 2.5 above. Word 38
    // chooses between running (1) and hold (2), and word 27 supplies the cycle count, which is
    // shown even at 0.
    w[38] = 1, w[23] = 2, w[26] = 150, w[27] = 0;
    rows = pagetext::svProfileStatus(raw, QStringLiteral("RAMP"));
    EXPECT_EQ(rows, (ProfileRows{QStringLiteral("Schedule Loaded Is: RAMP"), QStringLiteral("Running Stage #2 Time Remaining:  - Time Remaining = 1.50"),
                                 QStringLiteral("Cycles Remaining = 0")}));
    w[38] = 2;
    EXPECT_EQ(pagetext::svProfileStatus(raw, QStringLiteral("RAMP"))[1], QStringLiteral("Stage #2 In Hold: Time Remaining:  - Time Remaining = 1.50"));
}

// Gives each case a project with a Defaults folder, a served folder holding the template, pages
// switched on and named devices. The web and pages pointers are borrowed from the station's
// services and are set anew in SetUp.
class WebPagesTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        QDir().mkpath(projectPath(QStringLiteral("Defaults")));
        web = services->webPage.get();
        pages = &web->statusPages();
        webDir = projectPath(QStringLiteral("www"));
        QDir().mkpath(webDir);
        ASSERT_TRUE(textfile::writeAll(webDir + QStringLiteral("/Temp.html"), kTemplate.toLatin1()));
        web->webServerActive = true;
        web->webServerDir = webDir;
        // The callback returns the fixture's list at the moment it is called, so a case can fill
        // or clear alarms after SetUp and the next page build sees the change.
        pages->alarmRows = [this] { return alarms; };
        ctrlDataCls& c = *services->ctrlData;
        for (int d = 0; d < kDevices; ++d) {
            // Each device owns a block of consecutive tag rows, and this is the row where its
            // block begins. Without it the devices would all point at the same rows.
            c.valPos[d] = int16_t(d * kTagsPerDevice);
            c.deviceNames[d] = QStringLiteral("Dev%1").arg(d + 1);
        }
    }
    // A page that does not exist reads as an empty string, so a missing file shows up as a failed
    // content check in the calling case.
    QString page(int d) {
        QFile f(webDir + QStringLiteral("/Device%1.html").arg(d));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    // The spy has to be connected before the start, and the wait runs the event loop in which the
    // pages are written. The wait counts only signals that arrive after it begins, so a cycle that
    // finished inside writeStatusPages would return false here.
    bool cycle() {
        QSignalSpy done(pages, &StatusPages::cycleFinished);
        pages->writeStatusPages();
        return done.wait(20000);
    }
    // A failed assertion leaves only this helper, not the calling case, which then goes on with
    // whatever file is there.
    void writeWebCfg(const QByteArray& text) {
        ASSERT_TRUE(textfile::writeAll(projectPath(QStringLiteral("Defaults/web.cfg")), text));
    }
    WebPageCls* web = nullptr;
    StatusPages* pages = nullptr;
    QString webDir;
    QList<AlarmRowView> alarms;
};

TEST_F(WebPagesTest, OneCycleWritesAllPagesAndASwitchedOffDeviceIsNotActive) {
    ctrlDataCls& c = *services->ctrlData;
    c.controllerOn[0] = true;
    c.controllerType[0] = 2;
    ASSERT_TRUE(cycle());
    // Devices that are switched off get a page too; only device 0 was switched on above.
    for (int d = 0; d < kDevices; ++d) EXPECT_TRUE(QFile::exists(webDir + QStringLiteral("/Device%1.html").arg(d))) << d;
    const QString p0 = page(0), p1 = page(1);
    EXPECT_TRUE(p0.contains(QStringLiteral("<th>\r\nDevice Name</th>\r\n<th>\r\nDev1</th>")));
    EXPECT_EQ(p0.count(QStringLiteral("<caption>")), 6);
    EXPECT_TRUE(p1.contains(QStringLiteral("<th>\r\nDev2</th>\r\n<th>\r\nNot Active</th>")));
    // The single caption shows that a switched-off device gets its first table filled and the
    // other five left as they are in the template.
    EXPECT_EQ(p1.count(QStringLiteral("<caption>")), 1);
    // The template has no line end after its last tag, so this one is added when the page is
    // written.
    EXPECT_TRUE(p1.endsWith(QStringLiteral("</html>\r\n")));
    EXPECT_FALSE(pages->webPageBusy);
}

TEST_F(WebPagesTest, DeviceTablesFromTheSharedTables) {
    ctrlDataCls& c = *services->ctrlData;
    commsCls& comms = *services->comms;
    const int d = 3;
    c.controllerOn[d] = true;
    c.controllerType[d] = 0;
    // Device 3 has its rows from 3 * 60 = 180 on. A row needs its DeviceOn value set to be listed:
    // the third row below has a name but a 0 there, and is absent from the result.
    comms.tag(tagcol::DeviceOn, d * 60) = 1;
    comms.tag(tagcol::TagName, d * 60) = QStringLiteral("PV1");
    comms.tag(tagcol::LiveValue, d * 60) = 25.5;
    comms.tag(tagcol::DeviceOn, d * 60 + 1) = 1;
    comms.tag(tagcol::TagName, d * 60 + 1) = QStringLiteral("SP1");  // not polled yet: nothing after " = "
    comms.tag(tagcol::DeviceOn, d * 60 + 2) = 0;
    comms.tag(tagcol::TagName, d * 60 + 2) = QStringLiteral("Off");
    // These two entries are the numbers of digital inputs and outputs, and they set the lengths of
    // the last two tables: 16 and 17 rows, although 32 output names are filled in.
    c.devSetup[d][3] = 16;
    c.devSetup[d][4] = 17;
    for (int i = 0; i < 16; ++i) c.diNames[d][i] = QStringLiteral("DI%1").arg(i + 1);
    for (int i = 0; i < 32; ++i) c.outputNames[d][i] = QStringLiteral("DO%1").arg(i + 1);
    // The image is indexed from 0, so 176 is register 177. Inputs come eight to a word, which
    // makes bit 7 of the next word input 8 + 8 = 16. Outputs come sixteen to a word, so bit 0 of
    // the second output word is output 17.
    comms.rawRegisterImage[d][176] = 0x0101;  // bit 8 is no input
    comms.rawRegisterImage[d][177] = 0x0080;  // input 16
    comms.rawRegisterImage[d][179] = 0x0001;  // output 17
    // The third string decides whose page shows the row. Only the two entries with "3" belong to
    // device 3; the values 128 and 200 match no row on its page.
    alarms = {{QStringLiteral("a1"), QStringLiteral("t1"), QStringLiteral("1")}, {QStringLiteral("mine"), QStringLiteral("t2"), QStringLiteral("3")},
              {QStringLiteral("soft"), QStringLiteral("t3"), QStringLiteral("128")}, {QStringLiteral("sys"), QStringLiteral("t4"), QStringLiteral("200")},
              {QStringLiteral("mine2"), QStringLiteral("t5"), QStringLiteral("3")}};
    const auto t = pages->deviceTables(d);
    EXPECT_EQ(t[1], (HtmlTable{{QStringLiteral("PV1 = 25.5")}, {QStringLiteral("SP1 = ")}}));
    // Neither a state word nor a schedule name was set, so state 0 gives the manual-mode texts
    // with nothing after the colon.
    EXPECT_EQ(t[2], (HtmlTable{{QStringLiteral("Schedule Loaded Is: ")}, {QStringLiteral("Device In Manual Mode.")}, {QStringLiteral("Sched Is Not Running:")}}));
    ASSERT_EQ(t[3].size(), 5);
    EXPECT_EQ(t[3][1], (QStringList{QStringLiteral("mine"), QStringLiteral("t2")}));
    EXPECT_EQ(t[3][4], (QStringList{QStringLiteral("mine2"), QStringLiteral("t5")}));
    // Alarms of other devices keep their place as a pair of empty cells. Row positions in the
    // table therefore equal positions in the shared alarm list.
    for (int r : {0, 2, 3}) EXPECT_EQ(t[3][r], (QStringList{QString(), QString()}));
    ASSERT_EQ(t[4].size(), 16);
    EXPECT_EQ(t[4][0][1], QStringLiteral("ON"));
    EXPECT_EQ(t[4][7][1], QStringLiteral("OFF"));
    EXPECT_EQ(t[4][15], (QStringList{QStringLiteral("DI16"), QStringLiteral("ON")}));
    ASSERT_EQ(t[5].size(), 17);
    EXPECT_EQ(t[5][16], (QStringList{QStringLiteral("DO17"), QStringLiteral("ON")}));

    // Another device: its alarm rows are empty, and its empty tables hold one empty cell.
    c.controllerOn[4] = true;
    c.controllerType[4] = 3;
    const auto u = pages->deviceTables(4);
    EXPECT_EQ(u[3].size(), 5);
    for (const QStringList& row : u[3]) EXPECT_EQ(row, (QStringList{QString(), QString()}));
    for (int i : {1, 4, 5}) EXPECT_EQ(u[i], (HtmlTable{{QString()}})) << i;
    // No alarms at all is a different case from alarms of other devices: one row with one empty
    // cell instead of several rows with two.
    alarms.clear();
    EXPECT_EQ(pages->deviceTables(4)[3], (HtmlTable{{QString()}}));
}

TEST_F(WebPagesTest, TheCycleReturnsAtOnceAndLetsTheStationRunBetweenPages) {
    int ticks = 0;
    QTimer other;
    // A timer with interval 0 fires whenever the event loop gets a turn, so its count tells how
    // often the cycle gave control back. It is still 0 directly after the start because no loop
    // has run yet.
    other.setInterval(0);
    QObject::connect(&other, &QTimer::timeout, [&] { ++ticks; });
    other.start();
    QSignalSpy done(pages, &StatusPages::cycleFinished);
    pages->writeStatusPages();
    EXPECT_TRUE(pages->webPageBusy);
    EXPECT_EQ(ticks, 0);
    ASSERT_TRUE(done.wait(20000));
    EXPECT_GE(ticks, 10);  // a run without yielding would give none
    EXPECT_FALSE(pages->webPageBusy);
}

TEST_F(WebPagesTest, MissingTemplateLogsOnceAndLeavesThePagesAlone) {
    ASSERT_TRUE(textfile::writeAll(webDir + QStringLiteral("/Device0.html"), "old page"));
    QFile::remove(webDir + QStringLiteral("/Temp.html"));
    // The cycle still reports its end when there is no template, so a caller waiting for the
    // signal is not left hanging and the next cycle can start.
    ASSERT_TRUE(cycle());
    EXPECT_EQ(page(0), QStringLiteral("old page"));
    EXPECT_FALSE(QFile::exists(webDir + QStringLiteral("/Device1.html")));
    QFile log(projectPath(QStringLiteral("errorLog.csv")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // One line end means one log entry for the whole cycle, not one for each device.
    EXPECT_EQ(log.readAll().count('\n'), 1);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(WebPagesTest, TheTickWritesEveryThirtySecondsWhileSwitchedOn) {
    QSignalSpy done(pages, &StatusPages::cycleFinished);
    // The counter reaches 29 without effect; the next tick starts the cycle and sets the counter
    // back to 0, so the following period is a full thirty ticks as well.
    for (int i = 0; i < 29; ++i) pages->secTick();
    EXPECT_FALSE(pages->webPageBusy);
    pages->secTick();
    EXPECT_TRUE(pages->webPageBusy);
    EXPECT_EQ(pages->secTickCount, 0);
    pages->writeStatusPages();  // a second start while one runs is refused
    ASSERT_TRUE(done.wait(20000));
    // The extra 50 ms let a wrongly accepted second cycle make progress and send its own signal
    // before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(done.size(), 1);
    EXPECT_TRUE(QFile::exists(webDir + QStringLiteral("/Device127.html")));

    // With the old file gone, its presence after the ticks could only come from a new cycle.
    QFile::remove(webDir + QStringLiteral("/Device127.html"));
    web->webServerActive = false;
    for (int i = 0; i < 30; ++i) pages->secTick();
    EXPECT_FALSE(pages->webPageBusy);
    EXPECT_FALSE(QFile::exists(webDir + QStringLiteral("/Device127.html")));
}

TEST_F(WebPagesTest, AutomaticLogOutOnlyWhenIdleExceedsTheLogOutTime) {
    securityCls& sec = *services->security;
    sec.AutoLogOut = true;
    sec.LogOutTime = 600;
    struct Case {
        qint64 idleMs;
        bool loggedOut;
    };
    // The log-out time is in seconds and the idle time in milliseconds. 600000 ms is exactly 600 s
    // and does not yet log out; 601000 ms exceeds it and does.
    for (const Case c : {Case{600000, false}, Case{601000, true}}) {
        sec.CurUserName = QStringLiteral("ann");
        sec.CurUserFullName = QStringLiteral("Ann Smith");
        sec.CurUserLevel = 3;
        services->idle.touch();
        services->idle.setNowForTest(c.idleMs);
        pages->secTick();
        EXPECT_EQ(sec.CurUserFullName == QStringLiteral("Kestova System"), c.loggedOut) << c.idleMs;
        EXPECT_EQ(sec.CurUserName == QStringLiteral("Kestova System"), c.loggedOut);
        EXPECT_EQ(sec.CurUserLevel == 0, c.loggedOut);
        // The test clock goes back to 0 so that the next touch marks activity at 0. Were it left
        // at 600000, the second case would amount to one idle second.
        services->idle.setNowForTest(0);
    }
    sec.AutoLogOut = false;
    // The last loop case logged the user out, so the level is raised again; otherwise the check
    // below could not tell whether the switch was respected.
    sec.CurUserLevel = 3;
    services->idle.touch();
    services->idle.setNowForTest(700000);
    pages->secTick();
    EXPECT_EQ(sec.CurUserLevel, 3);
}

TEST_F(WebPagesTest, WebSettingsFile) {
    const QString there = projectPath(QStringLiteral("www"));
    struct Case {
        QByteArray line;
        bool active;
        QString dir;
        int boxes;
    };
    // A folder that does not exist switches the pages off and clears the path, without a message.
    // A line with no second field, or with a first field that is neither True nor False, shows one
    // message and keeps the settings held before the read.
    const Case cases[] = {
        {"True," + there.toLatin1() + "\r\n", true, there, 0},
        {"False," + there.toLatin1() + "\r\n", false, there, 0},
        {"True," + there.toLatin1() + "/gone\r\n", false, QString(), 0},
        {"True,www\r\n", true, there, 0},  // relative to the project
        {"\r\nTrue,/\r\n", true, there, 0},  // an empty first line keeps what was there
        {"True\r\n", true, there, 1},
        {"Maybe," + there.toLatin1() + "\r\n", true, there, 1},
    };
    for (const Case& c : cases) {
        // Both settings start from known values in each case, so a result of "kept" can be told
        // from a value left by the previous case.
        web->webServerActive = true;
        web->webServerDir = there;
        boxes.clear();
        writeWebCfg(c.line);
        web->readWebFile();
        EXPECT_EQ(web->webServerActive, c.active) << c.line.toStdString();
        EXPECT_EQ(QDir::cleanPath(web->webServerDir), QDir::cleanPath(c.dir)) << c.line.toStdString();
        EXPECT_EQ(boxes.size(), c.boxes) << c.line.toStdString();
    }
    // The folder last read as "www" is written back so; another folder as its full path.
    const QString other = projectPath(QStringLiteral("Defaults"));
    // This part relies on the loop above having read the line with the relative name. The two
    // faulty lines after it did not make the object forget that short form.
    for (const QString& dir : {there, other}) {
        web->webServerActive = true;
        web->webServerDir = dir;
        ASSERT_TRUE(web->writeWebFile());
        QFile f(projectPath(QStringLiteral("Defaults/web.cfg")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "True," + (dir == there ? QByteArray("www") : other.toLatin1()) + "\r\n");
    }
}

TEST_F(WebPagesTest, TemplateIsCachedOnceReadAndFoundWithoutRegardToCase) {
    EXPECT_EQ(web->ReadDefaultFile(webDir + QStringLiteral("/temp.html")), kTemplate);
    ASSERT_TRUE(textfile::writeAll(webDir + QStringLiteral("/Temp.html"), "changed"));
    // The cache goes by the file name alone: the folder here does not exist, yet the first text
    // comes back. Templates of the same name in two folders would share one entry.
    EXPECT_EQ(web->ReadDefaultFile(QStringLiteral("/nowhere/temp.html")), kTemplate);
    // A changed template on disk takes effect only after the cache is cleared.
    web->ClearDefaultFile();
    EXPECT_EQ(web->ReadDefaultFile(webDir + QStringLiteral("/temp.html")), QStringLiteral("changed"));
}
}  // namespace
