#pragma once
// E-mail and SMS recipients and SMTP settings (lines enciphered on disk).
#include <QString>
#include <QStringList>

#include <array>

class emailCls {
public:
    std::array<QStringList, 30> recipients;  // up to 30, five fields each
    QStringList smtp;                        // five settings

    // A missing or malformed file is the caller's failure: throws KestovaError.
    void readEUsers();
    void readSmtpInfo();
    // A new device or software alarm: the notification text, three lines joined by CR LF.
    void emailSMSAlarms(const QString& almMessage);
};
