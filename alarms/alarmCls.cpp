#include "alarms/alarmCls.h"

#include "core/Services.h"
#include "core/fileIoCls.h"
#include "platform/MsgBox.h"
#include "platform/TextFile.h"

void alarmCls::readUserAlarms() {
    const auto l = textfile::readLines(svc().fileIo->projectPath(QStringLiteral("\\Defaults\\userAlarms.cfg")));
    bool ok = l.has_value();
    for (int i = 0; ok && i < 200; ++i) {
        if (i >= l->size()) { ok = false; break; }
        const QStringList f = (*l)[i].split(QLatin1Char(','));
        if (f.size() < 7) { ok = false; break; }
        const auto en = textfile::toSwitch(f[0]);
        const auto row = textfile::toDouble(f[1]), type = textfile::toDouble(f[2]), sp = textfile::toDouble(f[3]),
                   db = textfile::toDouble(f[4]), idx = textfile::toDouble(f[6]);
        if (!en || !row || !type || !sp || !db || !idx) { ok = false; break; }
        userAlarms[i] = {*en, static_cast<int>(*row), static_cast<int>(*type), *sp, *db, f[5], static_cast<int>(*idx)};
    }
    if (!ok)
        msg::box(QStringLiteral("The application has encountered an error while reading file\r\nuserAlarms.cfg. The file is damaged or missing."),
                 msg::OKOnly);
}
