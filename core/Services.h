#pragma once
// The station's global services: one instance of each service class, created by the
// start-up in a fixed order and alive until the process ends. Tests make their own set.
#include "platform/Cipher.h"
#include "platform/CommonDialog.h"
#include "platform/IdleClock.h"
#include "platform/InstanceLock.h"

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
class frmMain;
class frmLogger;
class AlarmLog;

class Services {
public:
    Services();
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // Creates the 17 service objects in their fixed order, then keys the cipher.
    void createAll();

    std::unique_ptr<AduCardCls> aduCard;
    std::unique_ptr<WebPageCls> webPage;
    std::unique_ptr<profileCls> profile;
    std::unique_ptr<fileApiCls> fileApi;
    std::unique_ptr<bitFuncCls> bitFunc;
    std::unique_ptr<windowApiCls> windowApi;
    std::unique_ptr<scalingCls> scaling;
    std::unique_ptr<emailCls> email;
    std::unique_ptr<errorCls> error;
    std::unique_ptr<commsCls> comms;
    std::unique_ptr<loggingCls> logging;
    std::unique_ptr<fileIoCls> fileIo;
    std::unique_ptr<ctrlDataCls> ctrlData;
    std::unique_ptr<alarmCls> alarm;
    std::unique_ptr<guiCls> gui;
    std::unique_ptr<securityCls> security;
    std::unique_ptr<screenConfigCls> screenConfig;

    Cipher cipherObject;
    CommonDialog sharedFileDialog;  // every Open, Save and Print dialog of the station
    IdleClock idle;
    InstanceLock instanceLock;

    // Windows the services talk to; owned by Qt's parent chain, never by this object.
    frmMain* mainWindow = nullptr;
    frmLogger* logger = nullptr;
    AlarmLog* alarmLog = nullptr;

    static Services& current();
    static bool exists();
    static void setCurrent(Services* s);
};

inline Services& svc() { return Services::current(); }
