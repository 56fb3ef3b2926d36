#include "logging/loggingCls.h"

#include "comms/commsCls.h"
#include "core/Services.h"

bool loggingCls::anyLogActive() const {
    for (bool b : deviceLogActive)
        if (b) return true;
    return false;
}

void loggingCls::initLogArray() {
    const commsCls& c = *svc().comms;
    for (int row = 0; row <= commsCls::tagDbSize; ++row) {
        bool ok = false;
        const int flag = c.tag(tagcol::SystemLog, row).toInt(&ok);
        if (!ok || flag == 1) return;  // a row that cannot be read counts as flagged
    }
    logOnStartup = 0;
}

// The data logs arrive with the logging subsystem; until then nothing is written.
void loggingCls::inititatelogOnStartup() {}
void loggingCls::checkLogging() {}
void loggingCls::multiLogTick() {}
