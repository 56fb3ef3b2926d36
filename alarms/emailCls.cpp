#include "alarms/emailCls.h"

#include "core/Failure.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "platform/MsgBox.h"
#include "platform/TextFile.h"

void emailCls::readEUsers() {
    const auto l = textfile::readLines(svc().fileIo->projectPath(QStringLiteral("\\Defaults\\eUsers.cfg")));
    if (!l) throw KestovaError(failure::FileNotFound, QStringLiteral("File not found"));
    int slot = 0;
    for (const QString& line : *l) {
        if (line.isEmpty()) break;
        if (slot >= static_cast<int>(recipients.size()))
            throw KestovaError(failure::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
        const QStringList f = svc().fileIo->decryptData(line).split(QLatin1Char(','));
        if (f.size() < 5) throw KestovaError(failure::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
        recipients[slot++] = f.mid(0, 5);
    }
}

void emailCls::readSmtpInfo() {
    const auto l = textfile::readLines(svc().fileIo->projectPath(QStringLiteral("\\Defaults\\eSmtp.cfg")));
    bool ok = l.has_value();
    if (ok) {
        for (const QString& line : *l) {
            if (line.isEmpty()) continue;
            const QStringList f = svc().fileIo->decryptData(line).split(QLatin1Char(','));
            if (f.size() < 5) { ok = false; break; }
            smtp = f.mid(0, 5);
        }
    }
    if (!ok)
        msg::box(QStringLiteral("The application has encountered and error while reading file \r\nesmtp.cfg. The file is damaged or missing."),
                 msg::OKOnly);
}

// Sending arrives with the mail service.
void emailCls::emailSMSAlarms(const QString& /*almMessage*/) {}
