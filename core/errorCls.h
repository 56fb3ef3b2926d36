#pragma once
// The one place where failures that an operation does not handle itself are reported:
// a message to the user, a line in the project's errorLog.csv, or a row in the error window.
#include "core/Failure.h"

#include <QDateTime>
#include <QString>

#include <functional>

class errorCls {
public:
    // "Error <n> = <description> in function <whichFunction> occurred." + "Please contact factory with this error."
    void errorToUser(const QString& whichFunction, const Failure& f);
    // Appends one line to errorLog.csv; never fails towards the caller.
    void writeErrorLog(const QString& whichFunction, qint32 error, const QString& description);
    void writeErrorLog(const QString& whichFunction, const Failure& f) { writeErrorLog(whichFunction, f.number, f.description); }
    // A row in the error window for a node; no text when node is outside 1..128.
    void writeErrorToLogger(qint16 errorCode, int node);
    // Where the "beep on communication error" switch is read from (it is the alarm settings').
    void setCommErrorBeep(std::function<bool()> beepOn) { m_beepOn = std::move(beepOn); }

    static QString userText(const QString& whichFunction, const Failure& f);
    static QString logLine(const QDateTime& when, qint32 error, const QString& description, const QString& key);
    // "Control Address# <node><suffix>"
    static QString loggerText(qint16 errorCode, int node);
    static QString loggerSuffix(qint16 errorCode);

private:
    std::function<bool()> m_beepOn;
};
