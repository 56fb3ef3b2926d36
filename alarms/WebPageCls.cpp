#include "alarms/WebPageCls.h"

#include "core/Services.h"
#include "core/fileIoCls.h"
#include "platform/MsgBox.h"
#include "platform/TextFile.h"

void WebPageCls::readWebFile() {
    const auto l = textfile::readLines(svc().fileIo->projectPath(QStringLiteral("\\Defaults\\web.cfg")));
    bool ok = l.has_value() && !l->isEmpty();
    if (ok && !l->first().isEmpty()) {
        const QStringList f = l->first().split(QLatin1Char(','));
        const auto on = f.size() >= 2 ? textfile::toSwitch(f[0]) : std::nullopt;
        if (!on) {
            ok = false;
        } else if (svc().fileIo->DirExists(f[1])) {
            webOn = *on;
            webFolder = f[1];
        } else {
            webOn = false;
            webFolder.clear();
        }
    }
    if (!ok)
        msg::box(QStringLiteral("The application has encountered and error while reading file \r\nweb.cfg. The file is damaged or missing."),
                 msg::OKOnly);
}

// The status pages arrive with the web-page subsystem.
void WebPageCls::writePages() {}
