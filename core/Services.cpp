#include "core/Services.h"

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
#include "core/errorCls.h"
#include "core/fileApiCls.h"
#include "core/fileIoCls.h"
#include "core/guiCls.h"
#include "core/windowApiCls.h"
#include "logging/loggingCls.h"
#include "platform/Settings.h"
#include "security/securityCls.h"

#include <cassert>

namespace {
Services* g_current = nullptr;
}

Services::Services() = default;

Services::~Services() {
    if (g_current == this) g_current = nullptr;
}

void Services::createAll() {
    aduCard = std::make_unique<AduCardCls>();
    webPage = std::make_unique<WebPageCls>();
    profile = std::make_unique<profileCls>();
    fileApi = std::make_unique<fileApiCls>();
    bitFunc = std::make_unique<bitFuncCls>();
    windowApi = std::make_unique<windowApiCls>();
    scaling = std::make_unique<scalingCls>();
    email = std::make_unique<emailCls>();
    error = std::make_unique<errorCls>();
    comms = std::make_unique<commsCls>();
    logging = std::make_unique<loggingCls>();
    fileIo = std::make_unique<fileIoCls>();
    ctrlData = std::make_unique<ctrlDataCls>();
    alarm = std::make_unique<alarmCls>();
    gui = std::make_unique<guiCls>();
    security = std::make_unique<securityCls>();
    screenConfig = std::make_unique<screenConfigCls>();
    cipherObject.setPassPhrase(settings::passPhrase());
}

Services& Services::current() {
    assert(g_current);
    return *g_current;
}

bool Services::exists() { return g_current != nullptr; }

void Services::setCurrent(Services* s) { g_current = s; }
