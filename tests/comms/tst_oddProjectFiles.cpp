// Every reader of the start-up's configuration, with something other than its plain file in the
// file's place (a FIFO, a folder, a device, a socket) or a file far past what its format holds:
// each names its file as damaged without waiting on it, and the station goes on as it does for
// any damaged file.
#include "alarms/AduCardCls.h"
#include "alarms/WebPageCls.h"
#include "alarms/alarmCls.h"
#include "alarms/emailCls.h"
#include "app/frmMain.h"
#include "comms/ctrlDataCls.h"
#include "comms/screenConfigCls.h"
#include "security/securityCls.h"
#include "support/DamagedFile.h"
#include "support/TestSupport.h"

#include <QTreeWidget>

#include <functional>
#include <optional>

namespace {
struct Reader {
    const char* file;   // under Defaults/
    const char* named;  // how its message names it
    std::function<void(Services&)> read;
};

const Reader kReaders[] = {
    {"tags.tgn", "Tags.tgn", [](Services& s) { s.ctrlData->initFiles(); }},
    {"ctrlNum.cfg", "ctrlNum.cfg", [](Services& s) { s.ctrlData->readCtrlNumFile(); }},
    {"diNames.cfg", "diNames.cfg", [](Services& s) { s.ctrlData->readDiFile(); }},
    {"procAlmNames.cfg", "procAlmNames.cfg", [](Services& s) { s.ctrlData->readAlarmsFile(); }},
    {"userAlarms.cfg", "userAlarms.cfg", [](Services& s) { s.alarm->readUserAlarms(); }},
    {"Options.cfg", "Options.cfg", [](Services& s) { s.ctrlData->readOptionFile(); }},
    {"OptionsEnable.cfg", "OptionsEnable.cfg", [](Services& s) { s.ctrlData->readOptionEnableFile(); }},
    {"doNames.cfg", "doNames.cfg", [](Services& s) { s.ctrlData->ReadOutputNameFile(); }},
    {"sysLogOptions.cfg", "sysLogOptions.cfg", [](Services& s) { s.ctrlData->readSysLogOptions(); }},
    {"devLogOptions.cfg", "devLogOptions.cfg", [](Services& s) { s.ctrlData->readDeviceLogOptions(); }},
    {"commAlmSettings.cfg", "commAlmSettings.cfg", [](Services& s) { s.ctrlData->readCommAlarmSettings(); }},
    {"us.sec", "us.sec", [](Services& s) { s.security->readUsers(); }},
    {"usy.sec", "User Rights", [](Services& s) { s.security->readUserRights(); }},
    {"uad.sec", "User Rights", [](Services& s) { s.security->readUserRights(); }},
    {"op.sec", "op.sec", [](Services& s) { s.security->readSecOptions(); }},
    {"eUsers.cfg", "eUsers.cfg", [](Services& s) { s.email->readRecipientsForStart(); }},
    {"eSmtp.cfg", "esmtp.cfg", [](Services& s) { s.email->readSmtpInfo(); }},
    {"adu.cfg", "adu.cfg", [](Services& s) { s.aduCard->readAlmCardSettings(); }},
    {"web.cfg", "web.cfg", [](Services& s) { s.webPage->readWebFile(); }},
    {"screens.cfg", "screens.cfg", [](Services& s) { s.screenConfig->readScreenConfigFile(); }},
    {"secV.sec", "user descriptions", [](Services& s) {
         QTreeWidget list;
         s.security->readUrDescriptions(list);
     }},
};
}  // namespace

using OddProjectFileTest = MainWindowOnlyTest;

TEST_F(OddProjectFileTest, EveryStartUpReaderRefusesWhatIsNoPlainFileOrFarPastItsCap) {
    for (const Reader& r : kReaders) {
        for (Damage d : notPlainOrHuge()) {
            SCOPED_TRACE(std::string(r.file) + ", " + damageName(d));
            copyDemoDefaults();
            const QString path = projectPath(QStringLiteral("Defaults/")) + QLatin1String(r.file);
            undamage(path);
            ASSERT_TRUE(makeDamaged(path, "good\r\n", d));
            boxes.clear();
            services->security->Enable21Cfr = false;
            services->security->AuditOn = false;
            {
                std::optional<FifoWatch> watch;
                if (d == Damage::Pipe) watch.emplace(path);
                r.read(*services);
                if (watch) {
                    EXPECT_FALSE(watch->tripped()) << "the reader waited on the FIFO";
                }
            }
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(boxes[0].text.contains(QLatin1String(r.named)) && boxes[0].text.contains(QStringLiteral("damaged")))
                << boxes[0].text.toStdString();
            // A damaged security options file keeps security and the audit trail on.
            if (QLatin1String(r.file) == QLatin1String("op.sec")) {
                EXPECT_TRUE(services->security->Enable21Cfr);
                EXPECT_TRUE(services->security->AuditOn);
            }
            undamage(path);
        }
    }
}

// The serial settings the main window reads: named with the path read when the environment
// puts the file elsewhere, and the line runs on the defaults.
TEST_F(OddProjectFileTest, ADriverSettingsFileThatIsNoPlainFileOrFarPastItsCapIsNamedWithItsPath) {
    const QString ini = projectPath(QStringLiteral("elsewhere/serial.ini"));
    QDir().mkpath(projectPath(QStringLiteral("elsewhere")));
    qputenv("KESTOVA_MODSERV_INI", ini.toLocal8Bit());
    QFile demo(demoFolder() + QStringLiteral("/Modserv.ini"));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    const QByteArray good = demo.readAll();
    for (Damage d : notPlainOrHuge()) {
        SCOPED_TRACE(damageName(d));
        undamage(ini);
        ASSERT_TRUE(makeDamaged(ini, good, d));
        boxes.clear();
        {
            std::optional<FifoWatch> watch;
            if (d == Damage::Pipe) watch.emplace(ini);
            newMainWindow();
            if (watch) {
                EXPECT_FALSE(watch->tripped()) << "the reader waited on the FIFO";
            }
        }
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, QStringLiteral("The application has encountered an error while reading file\r\n"
                                                "Modserv.ini. The file is damaged or missing.\r\n\r\n") +
                                     ini);
        EXPECT_EQ(main->modbusBus->settings().device(), QStringLiteral("/dev/ttyS0"));
    }
    undamage(ini);
    qunsetenv("KESTOVA_MODSERV_INI");
}
