/*
 * Checks how project files in the Defaults folder, and Modserv.ini, are read into the shared
 * station objects, and what remains when a file is short, damaged or oversized. A test puts a file
 * in place, calls its reader and then looks at two things: the fields the reader filled, and the
 * message boxes collected in boxes. A good file adds no box, a damaged one adds a box that names
 * it. Device states reach the polling list only through activateControllers, so tests on that list
 * call it after initFiles.
 */
#include "alarms/AduCardCls.h"
#include "alarms/WebPageCls.h"
#include "alarms/alarmCls.h"
#include "alarms/emailCls.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/screenConfigCls.h"
#include "security/securityCls.h"
#include "app/frmMain.h"
#include "logging/loggingCls.h"
#include "platform/modbus/ModbusBus.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <functional>

#include <unistd.h>

#include <functional>

namespace {
// The name goes in as the message spells it, which can differ from the name on disk: tags.tgn is
// reported as Tags.tgn.
QString damaged(const char* file) {
    return QStringLiteral("The application has encountered an error while reading file\r\n") + QString::fromLatin1(file) +
           QStringLiteral(". The file is damaged or missing.");
}

// One line per device for 128 devices, each ended by CR LF. Tests cut and replace by byte
// position, so the two end bytes count: after a line of 13 characters the next one starts at byte
// 15.
QByteArray lines128(const QByteArray& line) {
    QByteArray out;
    for (int i = 0; i < 128; ++i) out += line + "\r\n";
    return out;
}
}  // namespace

using ReaderTest = MainWindowOnlyTest;

TEST_F(ReaderTest, DemoProjectReadsCleanly) {
    copyDemoDefaults();
    ctrlDataCls& c = *services->ctrlData;
    c.initFiles();
    c.readCtrlNumFile();
    c.readDiFile();
    c.readAlarmsFile();
    c.readOptionFile();
    c.readOptionEnableFile();
    c.ReadOutputNameFile();
    c.readSysLogOptions();
    c.readDeviceLogOptions();
    c.readCommAlarmSettings();
    c.activateControllers();
    EXPECT_TRUE(boxes.isEmpty());
    // The list holds one-based device numbers and is closed by 0, so 1 to 5 stand for indexes 0 to
    // 4.
    EXPECT_EQ(services->comms->activeDeviceList, (QVector<int16_t>{1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(c.deviceNames[3], QStringLiteral("Stability 3"));
    EXPECT_EQ(c.controllerType[3], 18);
    EXPECT_EQ(services->comms->tag(tagcol::ScaleFactor, 0).toDouble(), 0.1);
    EXPECT_EQ(c.diNames[127][15], QStringLiteral("DI 16"));
}

// Rows go into the tag table while the file is being read, so row 7678 is filled although the file
// ends early. Device states are taken only from a complete read, which leaves the list with
// nothing but its closing 0.
TEST_F(ReaderTest, ShortTagFileKeepsDeviceStateAndRowsReadSoFar) {
    copyDemoDefaults();
    QFile f(projectPath(QStringLiteral("Defaults/tags.tgn")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QByteArray> l = f.readAll().split('\n');
    f.close();
    // Splitting at the line feed leaves an empty piece after the final line end, so the 12 pieces
    // are that one and the 11 lines of row 7679. The write below puts one line end back, which
    // keeps row 7678 complete.
    l.erase(l.end() - 12, l.end());  // the last record and the final line end
    writeProjectFile(QStringLiteral("Defaults/tags.tgn"), l.join('\n') + '\n');
    services->ctrlData->initFiles();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, damaged("Tags.tgn"));
    EXPECT_EQ(services->comms->tag(tagcol::DeviceIndex, 7678).toInt(), 127);
    EXPECT_FALSE(services->comms->tag(tagcol::DeviceIndex, 7679).isValid());
    EXPECT_FALSE(services->ctrlData->controllerOn[0]);  // names, states and types not taken
    services->ctrlData->activateControllers();
    EXPECT_EQ(services->comms->activeDeviceList, QVector<int16_t>{0});
    EXPECT_EQ(services->comms->addressCount, 0);
    // With no device to ask there is nothing to wait for, so the scan counts as complete at once.
    EXPECT_TRUE(services->comms->devicesScanComplete);
}

TEST_F(ReaderTest, DeviceOnMustBeExactlyOneInTheFirstRecord) {
    copyDemoDefaults();
    QFile f(projectPath(QStringLiteral("Defaults/tags.tgn")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QByteArray> l = f.readAll().split('\n');
    f.close();
    l[1] = "2\r";                // device 0, first record: on = 2
    l[3 * 60 * 11 + 1] = "0\r";  // device 3 first record off, later records on
    l[10 * 60 * 11 + 1] = "1\r";  // device 10 on
    writeProjectFile(QStringLiteral("Defaults/tags.tgn"), l.join('\n'));
    services->ctrlData->initFiles();
    services->ctrlData->activateControllers();
    // Index 0 held 2 and index 3 held 0, so numbers 1 and 4 are absent, while index 10 adds 11.
    // addressCount leaves out the closing 0.
    EXPECT_EQ(services->comms->activeDeviceList, (QVector<int16_t>{2, 3, 5, 11, 0}));
    EXPECT_EQ(services->comms->addressCount, 4);
}

TEST_F(ReaderTest, NameFilesStoreWhatTheyReachAndStopAtDamage) {
    QByteArray file = lines128("a,b,c");
    file.replace(0, 7, "\r\n");  // device 0: empty line, nothing changes
    QByteArray bad = file;
    // The empty first line gives no match, so the first three matches belong to devices 1, 2 and
    // 3. The third gets 17 names where a device has room for 16.
    const int line3 = bad.indexOf("a,b,c", bad.indexOf("a,b,c", bad.indexOf("a,b,c") + 1) + 1);
    bad.replace(line3, 5, "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17");
    services->ctrlData->diNames[0][0] = QStringLiteral("keep");
    services->ctrlData->diNames[5][0] = QStringLiteral("after");
    writeProjectFile(QStringLiteral("Defaults/diNames.cfg"), bad);
    services->ctrlData->readDiFile();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, damaged("diNames.cfg"));
    const auto& n = services->ctrlData->diNames;
    EXPECT_EQ(n[0][0], QStringLiteral("keep"));
    EXPECT_EQ(n[1][2], QStringLiteral("c"));
    EXPECT_EQ(n[3][15], QStringLiteral("16"));  // the first 16 names of the long line were stored
    // Device 5 comes after the damaged line, so its old name shows that reading stopped there.
    EXPECT_EQ(n[5][0], QStringLiteral("after"));
}

TEST_F(ReaderTest, CtrlNumLastPartIsTheHardwareAlarmSwitch) {
    QByteArray file = lines128("0,0,0,0,0,0,0");
    file.replace(0, 13, "2,0,6,0,0,6,1");
    // The eight spaces pad the text to the 13 bytes it replaces; they are taken out again when the
    // file is written, so the reader sees 2,5,1.
    file.replace(15, 13, "2,5,1        ");
    writeProjectFile(QStringLiteral("Defaults/ctrlNum.cfg"), file.replace("1        ", "1"));
    services->ctrlData->devSetup[1][3] = 9;
    services->ctrlData->readCtrlNumFile();
    EXPECT_TRUE(boxes.isEmpty()) << (boxes.isEmpty() ? "" : boxes[0].text.toStdString());
    EXPECT_EQ(services->ctrlData->devSetup[0], (std::array<int16_t, 6>{2, 0, 6, 0, 0, 6}));
    EXPECT_TRUE(services->alarm->hardwareAlmDisable[0]);
    EXPECT_EQ(services->ctrlData->devSetup[1][0], 2);
    EXPECT_EQ(services->ctrlData->devSetup[1][1], 5);
    EXPECT_EQ(services->ctrlData->devSetup[1][3], 9);
    EXPECT_TRUE(services->alarm->hardwareAlmDisable[1]);
    EXPECT_FALSE(services->alarm->hardwareAlmDisable[2]);
}

// Values are applied from left to right until one cannot be read. In 300,True,maybe,True,True the
// first switch is kept and the last two stay false although they are readable. A refused interval
// leaves 300 in place and no switch is touched, because the interval comes first.
TEST_F(ReaderTest, CommAlarmSettings) {
    const struct {
        const char* content;
        int interval;
        // In file order: almLogActive, comErrorBeep, beepOnAlarm, beepUntilAckd.
        bool switches[4];
        bool message;
    } cases[] = {
        {"250,True,False,True,False\r\n", 250, {true, false, true, false}, false},
        {"250,True,False\r\n", 250, {true, false, false, false}, true},  // applied up to the damage
        {"40000,True,True,True,True\r\n", 300, {false, false, false, false}, true},
        {"0,True,True,True,True\r\n", 300, {false, false, false, false}, true},   // would be a busy timer
        {"-5,True,True,True,True\r\n", 300, {false, false, false, false}, true},
        {"", 300, {false, false, false, false}, true},
        {"abc,True,True,True,True\r\n", 300, {false, false, false, false}, true},
        {"300,True,maybe,True,True\r\n", 300, {true, false, false, false}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        // A new window and a new alarm object bring back the interval of 300 and the cleared
        // switches, so a value left by the case before cannot pass for one read now.
        newMainWindow();
        *services->alarm = alarmCls();
        boxes.clear();
        writeProjectFile(QStringLiteral("Defaults/commAlmSettings.cfg"), c.content);
        services->ctrlData->readCommAlarmSettings();
        EXPECT_EQ(main->commsTimer.interval(), c.interval);
        const alarmCls& a = *services->alarm;
        EXPECT_EQ(a.almLogActive, c.switches[0]);
        EXPECT_EQ(a.comErrorBeep, c.switches[1]);
        EXPECT_EQ(a.beepOnAlarm, c.switches[2]);
        EXPECT_EQ(a.beepUntilAckd, c.switches[3]);
        EXPECT_EQ(boxes.size(), c.message ? 1 : 0);
        if (c.message) {
            EXPECT_EQ(boxes[0].text, damaged("commAlmSettings.cfg"));
        }
    }
}

// Index 128, one past the last device, holds the system log's settings. The surplus fifth part of
// that line is ignored without a message: the one box counted below belongs to the second file.
TEST_F(ReaderTest, LogOptions) {
    writeProjectFile(QStringLiteral("Defaults/sysLogOptions.cfg"), "10,1,1,/data/logs,extra\r\n");
    services->ctrlData->readSysLogOptions();
    const loggingCls& g = *services->logging;
    EXPECT_EQ(g.devCurLogInterval[128], 10);
    EXPECT_EQ(g.autoLog, 1);
    EXPECT_EQ(g.logOnStartup, 1);
    EXPECT_EQ(g.deviceLogPath[128], QStringLiteral("/data/logs"));
    // Each line is 11 characters plus CR LF, so cutting 13 bytes removes exactly the line of index
    // 127.
    QByteArray dev = lines128("1,0,30,5,/x");
    dev.chop(13);  // line 128 too short
    dev += "1,0,30\r\n";
    writeProjectFile(QStringLiteral("Defaults/devLogOptions.cfg"), dev);
    services->ctrlData->readDeviceLogOptions();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, damaged("devLogOptions.cfg"));
    EXPECT_EQ(g.deviceLogIntervalSaved[126], 30);
    EXPECT_EQ(g.almLogInterval[126], 5);
    EXPECT_EQ(g.deviceLogPath[126], QStringLiteral("/x"));
    // The short line does carry 30 as its third part, but it is not stored. This reader does not
    // apply a short line part by part, as readCommAlarmSettings does.
    EXPECT_EQ(g.deviceLogIntervalSaved[127], 0);
}

// A project file far larger than its format can hold (here its own good content followed by
// megabytes of empty lines) is refused whole with the reader's damaged-file message.
TEST_F(ReaderTest, FilesFarLargerThanTheirFormatAreDamaged) {
    Services& s = *services;
    const struct {
        const char* file;
        const char* named;  // as the message names it
        std::function<void()> read;
    } cases[] = {
        {"tags.tgn", "Tags.tgn", [&] { s.ctrlData->initFiles(); }},
        {"ctrlNum.cfg", "ctrlNum.cfg", [&] { s.ctrlData->readCtrlNumFile(); }},
        {"Options.cfg", "Options.cfg", [&] { s.ctrlData->readOptionFile(); }},
        {"commAlmSettings.cfg", "commAlmSettings.cfg", [&] { s.ctrlData->readCommAlarmSettings(); }},
        {"devLogOptions.cfg", "devLogOptions.cfg", [&] { s.ctrlData->readDeviceLogOptions(); }},
        {"screens.cfg", "screens.cfg", [&] { s.screenConfig->readScreenConfigFile(); }},
        {"userAlarms.cfg", "userAlarms.cfg", [&] { s.alarm->readUserAlarms(); }},
        {"adu.cfg", "adu.cfg", [&] { s.aduCard->readAlmCardSettings(); }},
        {"web.cfg", "web.cfg", [&] { s.webPage->readWebFile(); }},
        {"us.sec", "us.sec", [&] { s.security->readUsers(); }},
        {"usy.sec", "User Rights", [&] { s.security->readUserRights(); }},
        {"op.sec", "op.sec", [&] { s.security->readSecOptions(); }},
        {"eSmtp.cfg", "esmtp.cfg", [&] { s.email->readSmtpInfo(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        copyDemoDefaults();
        const QString path = projectPath(QStringLiteral("Defaults/")) + QLatin1String(c.file);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        const QByteArray blank(1 << 20, '\n');
        // The tag file holds 7680 records of 11 lines in its normal form, so it gets 14 MB of
        // blank lines where the others get 3.
        for (int mb = 0; mb < (QLatin1String(c.file) == QLatin1String("tags.tgn") ? 14 : 3); ++mb) f.write(blank);
        f.close();
        boxes.clear();
        c.read();
        EXPECT_EQ(boxes.size(), 1);
        // A failed EXPECT_EQ lets the test go on, so an empty list has to be handled before
        // boxes[0] is read.
        const QString text = boxes.isEmpty() ? QString() : boxes[0].text;
        EXPECT_TRUE(text.contains(QLatin1String(c.named)) && text.contains(QStringLiteral("damaged"))) << text.toStdString();
    }
}

// Modserv.ini is read while the main window is built, so each case prepares the path, makes a new
// window and checks the box and the serial device. A missing file is normal and silent, while an
// empty one is damaged. Values that were readable still count: half a file already gives the
// station's device.
TEST_F(ReaderTest, DamagedModservIniIsReportedByNameAndTheLineKeepsWhatItGave) {
    QFile demo(demoFolder() + QStringLiteral("/Modserv.ini"));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    const QByteArray good = demo.readAll();
    QByteArray noise(4000, '\0');
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator rng(28);
    for (char& c : noise) c = char(rng.bounded(256));
    const QString ini = projectPath(QStringLiteral("Modserv.ini"));
    struct Case {
        const char* name;
        std::function<void()> make;
        bool damaged;
        const char* device;  // where the line goes
    } cases[] = {
        {"missing: the defaults, nothing to report", [] {}, false, "/dev/ttyS0"},
        {"as the configurator writes it", [&] { writeProjectFile(QStringLiteral("Modserv.ini"), good); }, false,
         "/tmp/kestova-sim/ttyStation"},
        {"empty", [&] { writeProjectFile(QStringLiteral("Modserv.ini"), {}); }, true, "/dev/ttyS0"},
        {"the first half", [&] { writeProjectFile(QStringLiteral("Modserv.ini"), good.left(good.size() / 2)); }, true,
         "/tmp/kestova-sim/ttyStation"},
        {"random bytes", [&] { writeProjectFile(QStringLiteral("Modserv.ini"), noise); }, true, "/dev/ttyS0"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(ini)); }, true, "/dev/ttyS0"},
        {"unreadable",
         [&] {
             // An ASSERT in these lambdas leaves only the lambda; the loop below still goes on
             // with the case.
             if (geteuid() != 0) {
                 writeProjectFile(QStringLiteral("Modserv.ini"), good);
                 ASSERT_TRUE(QFile::setPermissions(ini, {}));
             } else {  // the superuser reads any file: one whose reading fails
                 // Opening this link works, but a read from offset 0 fails because nothing is
                 // mapped at address 0 of the process.
                 ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), ini));
             }
         },
         true, "/dev/ttyS0"},
        {"a value the line cannot take",
         [&] { writeProjectFile(QStringLiteral("Modserv.ini"), QByteArray(good).replace("BAUD:=19200", "BAUD:=fast")); }, true,
         "/tmp/kestova-sim/ttyStation"},
    };
    qputenv("KESTOVA_MODSERV_INI", ini.toLocal8Bit());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(ini);
        // QFile::remove takes away a file or a link but not a folder, so the folder case needs
        // this call before the next case can write a file at the same path.
        QDir(ini).removeRecursively();
        c.make();
        boxes.clear();
        newMainWindow();
        ASSERT_EQ(boxes.size(), c.damaged ? 1 : 0);
        if (c.damaged) {
            // The environment puts the file elsewhere: the message names the path read.
            EXPECT_EQ(boxes[0].text, damaged("Modserv.ini") + QStringLiteral("\r\n\r\n") + QDir::toNativeSeparators(ini));
        }
        EXPECT_EQ(main->modbusBus->settings().device(), QString::fromLatin1(c.device));
    }
    // The variable belongs to the whole process and would send later tests to this path.
    qunsetenv("KESTOVA_MODSERV_INI");
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
}
