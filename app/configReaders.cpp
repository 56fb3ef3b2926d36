#include "app/configReaders.h"

#include "alarms/AduCardCls.h"
#include "alarms/WebPageCls.h"
#include "alarms/alarmCls.h"
#include "alarms/emailCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Failure.h"
#include "core/Services.h"
#include "platform/widgets/MsgBox.h"
#include "security/securityCls.h"

bool readConfigFiles(Services& s, ConfigRead mode) {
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
    // A damaged recipients file switches the notifications off and nothing else; a missing one
    // means the project's files are not all there: the start-up ends with its own message alone,
    // a project load names the file and goes on.
    bool recipientsOk = true;
    if (s.email->readRecipientsForStart() == emailCls::RecipientsRead::Missing) {
        if (mode == ConfigRead::StartUp) throw KestovaError(failure::FileNotFound, QStringLiteral("File not found"));
        msg::box(emailCls::recipientsFailedText(), msg::OKOnly);
        recipientsOk = false;  // the rest of the configuration is still read
    }
    s.email->readSmtpInfo();
    s.aduCard->readAlmCardSettings();
    s.webPage->readWebFile();
    return recipientsOk;
}
