#pragma once
// The station's global services: one instance of each service class, created by the
// start-up in a fixed order and alive until the process ends. Tests make their own set.
#include "platform/crypto/Cipher.h"
#include "platform/widgets/CommonDialog.h"
#include "platform/widgets/IdleClock.h"
#include "platform/files/InstanceLock.h"

#include <memory>

class AduCardCls;
class WebPageCls;
class profileCls;
class fileApiCls;
class bitFuncCls;
class windowApiCls;
class scalingCls;
class emailCls;
class errorCls;
class commsCls;
class loggingCls;
class fileIoCls;
class ctrlDataCls;
class alarmCls;
class guiCls;
class securityCls;
class screenConfigCls;
struct AlarmSwitches;
struct LogSettings;
class StationShell;
class AccessCheck;
class frmLogger;
class AlarmLog;

class Services {
public:
    Services();
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;


    // Shared pointers: their deleters are fixed where the shell creates the services, so this
    // floor needs none of their classes.
    std::shared_ptr<AduCardCls> aduCard;
    std::shared_ptr<WebPageCls> webPage;
    std::shared_ptr<profileCls> profile;
    std::shared_ptr<fileApiCls> fileApi;
    std::shared_ptr<bitFuncCls> bitFunc;
    std::shared_ptr<windowApiCls> windowApi;
    std::shared_ptr<scalingCls> scaling;
    std::shared_ptr<emailCls> email;
    std::shared_ptr<errorCls> error;
    std::shared_ptr<commsCls> comms;
    std::shared_ptr<loggingCls> logging;
    std::shared_ptr<fileIoCls> fileIo;
    std::shared_ptr<ctrlDataCls> ctrlData;
    std::shared_ptr<alarmCls> alarm;
    std::shared_ptr<guiCls> gui;
    std::shared_ptr<securityCls> security;
    std::shared_ptr<screenConfigCls> screenConfig;

    Cipher cipherObject;
    CommonDialog sharedFileDialog;  // every Open, Save and Print dialog of the station
    IdleClock idle;
    InstanceLock instanceLock;

    // The shell and windows the services talk to; owned by Qt's parent chain, never by this
    // object. The shell's start-up creates the services and sets these.
    StationShell* shell = nullptr;
    AccessCheck* access = nullptr;  // the security service, seen from the floors below it
    AlarmSwitches* alarmSwitches = nullptr;  // the alarm service's switches, seen from the device tables
    LogSettings* logSettings = nullptr;      // the logging service's settings, seen from below it
    frmLogger* logger = nullptr;
    AlarmLog* alarmLog = nullptr;

    static Services& current();
    static bool exists();
    static void setCurrent(Services* s);
};

inline Services& svc() { return Services::current(); }
