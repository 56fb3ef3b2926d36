#include "comms/commsCls.h"

#include "core/Failure.h"
#include "platform/modbus/ModbusBus.h"
#include "platform/widgets/MsgBox.h"

#include <algorithm>

commsCls::commsCls() : m_tags(static_cast<size_t>(kTagRows) * kTagColumns) {}

QVariant& commsCls::tag(int column, int row) {
    if (column < 0 || column >= kTagColumns || row < 0 || row >= kTagRows)
        throw KestovaError(failure::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    return m_tags[static_cast<size_t>(row) * kTagColumns + column];
}

const QVariant& commsCls::tag(int column, int row) const { return const_cast<commsCls*>(this)->tag(column, row); }

commsCls::LiveMemo& commsCls::liveMemo(int row) {
    if (m_liveMemo.empty()) m_liveMemo.resize(kTagRows);
    return m_liveMemo[static_cast<size_t>(row)];  // row checked by tag()
}

int16_t commsCls::retAryPos(int16_t nodeAddress) const {
    for (int k = 0; k < addressCount && k < activeDeviceList.size(); ++k)
        if (activeDeviceList[k] == nodeAddress) return static_cast<int16_t>(k);
    return 0;
}

bool commsCls::canWriteNow() const {
    return modbusWriteControl && !modbusWriteControl->transactionBusy() && !m_sending && !profWriteActive && !simActive;
}

void commsCls::writeToController(int16_t nodeAddress, int /*reserved*/, int32_t count) {
    ModbusChannel* ch = modbusWriteControl;
    if (!ch || ch->transactionBusy() || m_sending) return;  // a queue already on its way is not mixed
    if (profWriteActive || simActive) return;
    ch->slaveAddress = nodeAddress;
    ch->registerArea = 3;
    ch->writeMode = 1;
    if (count <= 0) return;
    count = std::min<int32_t>(count, kWriteQueue);
    m_pending.clear();
    for (int32_t i = 0; i < count; ++i) m_pending.push_back({writeRegister[i], writeValue[i]});
    m_next = 0;
    m_writeNode = nodeAddress;
    m_sending = true;
    sendNextWrite();
}

void commsCls::sendNextWrite() {
    ModbusChannel* ch = modbusWriteControl;
    while (ch && m_next < m_pending.size()) {
        const PendingWrite w = m_pending[m_next++];
        ch->slaveAddress = m_writeNode;
        ch->registerArea = 3;
        ch->writeMode = 1;
        ch->startRegister = w.reg;
        ch->registerCount = 1;
        ch->setDataValue(0, static_cast<int32_t>(w.value));
        lastWriteComplete = true;
        lastAddWritten = static_cast<int16_t>(m_writeNode - 1);
        lastAryPosWritten = retAryPos(m_writeNode);
        lastRegWritten = static_cast<int16_t>(w.reg - 1);
        lastValWritten = w.value;
        if (ch->startTransaction()) return;
        // Could not start: counts as a failed write and the queue goes on.
        lastWriteComplete = false;
        writeErrorAlert(modbuscode::SerialPort);
    }
    m_sending = false;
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
        default: return QStringLiteral("Error at Serial Port!\r\nMake sure PC has COM1 availible");
    }
}

void commsCls::writeErrorAlert(int16_t errorCode) {
    msg::box(writeErrorText(errorCode), msg::Critical | msg::OKOnly, msg::appTitle());
}
