/*
 * Fills the services with the station's configuration, one reader after another: control data,
 * security, mail, card and web page. The services used are dereferenced without a test, so they
 * must have been created before the call. The mode decides whether user alarms are read and what a
 * failure in the mail users does.
 */
#include "core/configReaders.h"

#include "alarms/AduCardCls.h"
#include "alarms/WebPageCls.h"
#include "alarms/alarmCls.h"
#include "alarms/emailCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Failure.h"
#include "core/Services.h"
#include "platform/MsgBox.h"
#include "security/securityCls.h"

void readConfigFiles(Services& s, ConfigRead mode) {
    ctrlDataCls& c = *s.ctrlData;
    c.initFiles();
    c.readCtrlNumFile();
    c.readDiFile();
    c.readAlarmsFile();
    if (mode == ConfigRead::StartUp) s.alarm->readUserAlarms();  // read at start-up only
    c.readOptionFile();
    c.readOptionEnableFile();
    c.ReadOutputNameFile();
    c.readSysLogOptions();
    c.readDeviceLogOptions();
    c.readCommAlarmSettings();
    s.security->readUsers();
    s.security->readUserRights();
    s.security->readSecOptions();
    if (mode == ConfigRead::StartUp) {
        // At start-up a KestovaError from here goes on to the caller, and the readers below do not
        // run.
        s.email->readEUsers();
    } else {
        try {
            s.email->readEUsers();
        } catch (const KestovaError&) {
            // Reported like every other reader, and the rest of the configuration is still read.
            msg::box(QStringLiteral("The application has encountered an error while reading file\r\neUsers.cfg. The file is damaged or missing."),
                     msg::OKOnly);
        }
    }
    s.email->readSmtpInfo();
    s.aduCard->readAlmCardSettings();
    s.webPage->readWebFile();
}
