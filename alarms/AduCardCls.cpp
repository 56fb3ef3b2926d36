#include "alarms/AduCardCls.h"

#include "core/Services.h"
#include "core/fileIoCls.h"
#include "platform/MsgBox.h"
#include "platform/RelayCard.h"
#include "platform/TextFile.h"

AduCardCls::~AduCardCls() { closeAduDev(); }

void AduCardCls::openAduDev() { handle = relaycard::open(); }

void AduCardCls::closeAduDev() {
    relaycard::close(handle);
    handle = nullptr;
}

void AduCardCls::readAlmCardSettings() {
    const auto l = textfile::readLines(svc().fileIo->projectPath(QStringLiteral("\\Defaults\\adu.cfg")));
    bool ok = l.has_value();
    if (ok) {
        for (const QString& line : *l) {
            if (line.isEmpty()) break;
            const QStringList f = line.split(QLatin1Char(','));
            if (f.size() < 5) { ok = false; break; }
            const auto a = textfile::toInt16(f[0]), d = textfile::toInt16(f[1]), t = textfile::toInt16(f[4]);
            const auto ae = textfile::toSwitch(f[2]), de = textfile::toSwitch(f[3]);
            if (!a || !d || !t || !ae || !de) { ok = false; break; }
            alarmRelay = *a;
            dialerRelay = *d;
            alarmRelayEnabled = *ae;
            dialerEnabled = *de;
            dialerResetSeconds = *t;
        }
    }
    if (!ok)
        msg::box(QStringLiteral("The application has encountered and error while reading file \r\nadu.cfg. The file is damaged or missing."),
                 msg::OKOnly);
}
