/*
 * Holds the tag table and sends queued register writes to one controller at a time.
 * writeToController copies the filled queue and starts sendNextWrite, which hands one register to
 * the channel and returns; writeFinished sends the next one once lastWriteComplete has been
 * cleared. m_sending stays true over the whole run, and a failure in an audited change is reported
 * to the trail through m_audit.
 */
#include "comms/commsCls.h"

#include "core/LogCategories.h"
#include "core/Services.h"
#include "security/securityCls.h"
#include "platform/modbus/ModbusBus.h"
#include "platform/widgets/MsgBox.h"

#include <algorithm>
#include <utility>

commsCls::commsCls() : m_tags(static_cast<size_t>(kTagRows) * kTagColumns) {}

QVariant* commsCls::tagAt(int column, int row) {
    if (column < 0 || column >= kTagColumns || row < 0 || row >= kTagRows) return nullptr;
    // Cells lie row by row: column 3 of row 2 is at 2 * kTagColumns + 3.
    return &m_tags[static_cast<size_t>(row) * kTagColumns + column];
}

const QVariant* commsCls::tagAt(int column, int row) const { return const_cast<commsCls*>(this)->tagAt(column, row); }

QVariant& commsCls::tag(int column, int row) {
    if (QVariant* cell = tagAt(column, row)) return *cell;
    // Callers get a reference even for a bad index, so an assignment lands in a spare cell and not
    // in the table.
    badIndex(column, row);
    m_outside = QVariant();  // whatever the last caller wrote there is not kept
    return m_outside;
}

const QVariant& commsCls::tag(int column, int row) const { return const_cast<commsCls*>(this)->tag(column, row); }

// A caller that keeps asking for the same bad cell (a timer) is reported once, not every tick.
void commsCls::badIndex(int column, int row) const {
    // Only the latest bad pair is kept, so a different bad cell in between gets the first one
    // reported again.
    if (m_lastBadIndex == std::pair(column, row)) return;
    m_lastBadIndex = std::pair(column, row);
    qCWarning(lcComms).nospace() << "tagDatabase index outside the table: column " << column << ", row " << row;
}

commsCls::LiveMemo& commsCls::liveMemo(int row) {
    if (m_liveMemo.empty()) m_liveMemo.resize(kTagRows);
    return m_liveMemo[static_cast<size_t>(row)];  // row checked by the caller
}

int16_t commsCls::retAryPos(int16_t nodeAddress) const {
    for (int k = 0; k < addressCount && k < activeDeviceList.size(); ++k)
        if (activeDeviceList[k] == nodeAddress) return static_cast<int16_t>(k);
    // An address that is not in the list gives 0, the same as the first position.
    return 0;
}

bool commsCls::canWriteNow() const {
    // The same conditions under which writeToController drops an order, so a caller can ask before
    // filling the queue.
    return modbusWriteControl && !modbusWriteControl->transactionBusy() && !m_sending && !profWriteActive && !simActive;
}

void commsCls::writeToController(int16_t nodeAddress, int /*reserved*/, int32_t count, const WriteAudit& audited) {
    ModbusChannel* ch = modbusWriteControl;
    // Dropped without a message; an audited change that is dropped is not left in the trail as done.
    const auto dropped = [&](const QString& why) {
        if (!audited.action.isEmpty()) svc().security->auditFailedWrite(audited.device, audited.action, why);
    };
    if (!ch) return dropped(QStringLiteral("No write control."));
    // m_sending covers the gap between two registers of a run, when the channel itself may be
    // idle.
    if (ch->transactionBusy() || m_sending) return dropped(QStringLiteral("Not sent: another write was on its way."));  // not mixed
    if (simActive) return dropped(QStringLiteral("Not sent: the station is in simulation mode."));
    if (profWriteActive) return dropped(QStringLiteral("Not sent: a schedule transfer was running."));
    ch->slaveAddress = nodeAddress;
    ch->registerArea = 3;
    ch->writeMode = 1;
    if (count <= 0) return;
    count = std::min<int32_t>(count, kWriteQueue);
    // Copied so that the shared writeRegister and writeValue can be refilled while this run is
    // still going out.
    m_pending.clear();
    for (int32_t i = 0; i < count; ++i) m_pending.push_back({writeRegister[i], writeValue[i]});
    m_next = 0;
    m_writeNode = nodeAddress;
    m_sending = true;
    m_audit = audited;
    sendNextWrite();
}

void commsCls::auditFailure(const QString& why) {
    if (m_audit.action.isEmpty()) return;
    // Emptied before reporting, so a run with several failed registers leaves one entry: if the
    // second and third of three fail, only the second is reported.
    const WriteAudit a = std::exchange(m_audit, WriteAudit{});
    svc().security->auditFailedWrite(a.device, a.action, why);
}

void commsCls::writeFailed(int16_t errorCode) {
    if (m_sending) auditFailure(writeFailureReason(errorCode));
}

void commsCls::sendNextWrite() {
    ModbusChannel* ch = modbusWriteControl;
    while (ch && m_next < m_pending.size()) {
        // The index moves on before the send, so a failed register is not tried again.
        const PendingWrite w = m_pending[m_next++];
        ch->slaveAddress = m_writeNode;
        ch->registerArea = 3;
        ch->writeMode = 1;
        ch->startRegister = w.reg;
        ch->registerCount = 1;
        ch->setDataValue(0, static_cast<int32_t>(w.value));
        // These fields describe the register about to go out and are set before the start. Despite
        // its name, lastWriteComplete is true while the request is under way, and writeFinished
        // does nothing until it is false.
        lastWriteComplete = true;
        lastAddWritten = static_cast<int16_t>(m_writeNode - 1);
        lastAryPosWritten = retAryPos(m_writeNode);
        lastRegWritten = static_cast<int16_t>(w.reg - 1);
        lastValWritten = w.value;
        if (ch->startTransaction()) return;
        // Could not start: counts as a failed write and the queue goes on.
        lastWriteComplete = false;
        auditFailure(writeFailureReason(modbuscode::SerialPort));
        writeErrorAlert(modbuscode::SerialPort);
    }
    // Reached only with nothing left to send or no channel; the audit is cleared so that a later
    // failure is not charged to this change.
    m_sending = false;
    m_audit = WriteAudit{};
}

void commsCls::writeFinished() {
    if (!m_sending || lastWriteComplete) return;
    sendNextWrite();
}

bool commsCls::allDevicesScanned() {
    if (devicesScanComplete) return true;
    msg::box(QStringLiteral("All devices have not been scanned.\r\nPlease try feature in a few moments."),
             msg::Information | msg::OKOnly, QStringLiteral("Device Scan"));
    return false;
}

QString commsCls::writeErrorText(int16_t code) {
    const QString head = QStringLiteral("Error during write to controller!\r\n");
    switch (code) {
        case 1: return head + QStringLiteral("Illegal write function.");
        case 2: return head + QStringLiteral("Illegal Data Address.");
        case 3: return head + QStringLiteral("Illegal Data Value written to control.");
        case 16: return head + QStringLiteral("Slave device is busy.");
        case 18: return head + QStringLiteral("Invalid node address.");
        case -1: return head + QStringLiteral("Adapter is invalid.");
        case -2: return head + QStringLiteral("PLC protocol packet problem.");
        case -3: return head + QStringLiteral("Device did not respond in 1 sec.");
        case -4: return head + QStringLiteral("Controller timeout problem.");
        // This text lacks the common head, so writeFailureReason only joins its two lines with a
        // blank.
        default: return QStringLiteral("Error at Serial Port!\r\nMake sure PC has COM1 availible");
    }
}

QString commsCls::writeFailureReason(int16_t code) {
    QString t = writeErrorText(code);
    t.remove(QStringLiteral("Error during write to controller!\r\n"));
    return t.replace(QLatin1String("\r\n"), QLatin1String(" "));
}

void commsCls::writeErrorAlert(int16_t errorCode) {
    msg::box(writeErrorText(errorCode), msg::Critical | msg::OKOnly, msg::appTitle());
}
