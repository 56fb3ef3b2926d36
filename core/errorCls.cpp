/*
 * Turns a failure into text and brings it to a message box, the project's log file or the error
 * window. The static functions build the texts from their arguments alone, while the writers look
 * up the current services at each call.
 */
#include "core/errorCls.h"

#include "core/Clock.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "core/frmLogger.h"
#include "platform/widgets/MsgBox.h"
#include "platform/files/TextFile.h"

#include <QApplication>

QString errorCls::userText(const QString& whichFunction, const Failure& f) {
    // The last arg call fills %2 and %3 in one pass, so a "%3" inside the description is not
    // replaced by the function name.
    return QStringLiteral("Error %1 = %2 in function %3 occurred.\r\nPlease contact factory with this error.")
        .arg(f.number)
        .arg(f.description, whichFunction);
}

void errorCls::errorToUser(const QString& whichFunction, const Failure& f) {
    msg::box(userText(whichFunction, f), msg::OKOnly, msg::appTitle());
}

QString errorCls::logLine(const QDateTime& when, qint32 error, const QString& description, const QString& key) {
    // The comma added after the time splits the line into a time stamp and a sentence.
    return clockx::dateText(when.date()) + QLatin1Char('-') + clockx::timeText(when.time()) + QLatin1Char(',') +
           QStringLiteral("Error ") + QString::number(error) + QStringLiteral(" = ") + textfile::csvField(description) +
           QStringLiteral(" in function ") + textfile::csvField(key) + QStringLiteral(" occurred.");
}

void errorCls::writeErrorLog(const QString& whichFunction, qint32 error, const QString& description) {
    // An error may come before the services are there; its line is then dropped.
    if (!Services::exists() || !svc().fileIo) return;
    const QString path = svc().fileIo->projectPath(QStringLiteral("\\errorLog.csv"));
    textfile::appendLine(path, logLine(clockx::now(), error, description, whichFunction));
}

// Codes that are not listed, such as 0 or 4, get the default text.
QString errorCls::loggerSuffix(qint16 code) {
    switch (code) {
        case 1: return QStringLiteral(", Illegal Function.");
        case 2: return QStringLiteral(", Illegal Data Address.");
        case 3: return QStringLiteral(", Illegal Data Value.");
        case 16: return QStringLiteral(", Slave Busy.");
        case 18: return QStringLiteral(", Invalid Node Address.");
        case -1: return QStringLiteral(", Adapter Invalid.");
        case -2: return QStringLiteral(", PLC Protocol Packet Problem.");
        case -3: return QStringLiteral(", Device did not respond in 1 sec.");
        case -4: return QStringLiteral(", Timeout value.");
        default: return QStringLiteral(", Unspecified error. Check that Com1 exists.");
    }
}

QString errorCls::loggerText(qint16 code, int node) {
    // The node is written as a number with room for its sign: one blank before it.
    return QStringLiteral("Control Address# ") + QString::number(node) + loggerSuffix(code);
}

void errorCls::writeErrorToLogger(qint16 errorCode, int node) {
    Services& s = svc();
    // The beep depends neither on the error window nor on the node range; without a switch
    // function there is none.
    if (m_beepOn && m_beepOn()) QApplication::beep();
    if (!s.logger) return;
    // Nodes 1 and 128 are still named; 0 or 129 adds an empty row.
    s.logger->addRow(node >= 1 && node <= 128 ? loggerText(errorCode, node) : QString());
}
