/*
 * Fills a Services object with newly made services, then wires the plain pointers and the beep
 * callback that depend on them. linkServices stands apart so that the wiring can be repeated after
 * a service has been replaced.
 */
#include "app/createServices.h"

#include "alarms/AduCardCls.h"
#include "alarms/WebPageCls.h"
#include "alarms/alarmCls.h"
#include "alarms/emailCls.h"
#include "astrel/profileCls.h"
#include "comms/bitFuncCls.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/scalingCls.h"
#include "comms/screenConfigCls.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "core/fileApiCls.h"
#include "core/fileIoCls.h"
#include "core/guiCls.h"
#include "core/windowApiCls.h"
#include "logging/loggingCls.h"
#include "platform/files/Settings.h"
#include "security/securityCls.h"

void linkServices(Services& s) {
    // These are non-owning pointers taken from the shared ones. They do not follow a replacement,
    // so they go stale until linkServices runs again.
    s.access = s.security.get();
    s.alarmSwitches = s.alarm.get();
    s.logSettings = s.logging.get();
    // The lambda holds s by reference, so s must outlive the error service. It looks up s.alarm on
    // each call and answers false while there is none.
    s.error->setCommErrorBeep([&s] { return s.alarm && s.alarm->comErrorBeep; });
}

void createServices(Services& s) {
    s.aduCard = std::make_shared<AduCardCls>();
    s.webPage = std::make_shared<WebPageCls>();
    s.profile = std::make_shared<profileCls>();
    s.fileApi = std::make_shared<fileApiCls>();
    s.bitFunc = std::make_shared<bitFuncCls>();
    s.windowApi = std::make_shared<windowApiCls>();
    s.scaling = std::make_shared<scalingCls>();
    s.email = std::make_shared<emailCls>();
    s.error = std::make_shared<errorCls>();
    s.comms = std::make_shared<commsCls>();
    s.logging = std::make_shared<loggingCls>();
    s.fileIo = std::make_shared<fileIoCls>();
    s.ctrlData = std::make_shared<ctrlDataCls>();
    s.alarm = std::make_shared<alarmCls>();
    s.gui = std::make_shared<guiCls>();
    s.security = std::make_shared<securityCls>();
    s.screenConfig = std::make_shared<screenConfigCls>();
    // Comes after the creations because it takes their addresses and calls into s.error.
    linkServices(s);
    s.cipherObject.setPassPhrase(settings::passPhrase());
}
