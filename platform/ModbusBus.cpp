#include "platform/ModbusBus.h"

#include <QModbusDataUnit>
#include <QModbusReply>
#include <QModbusRtuSerialClient>
#include <QVariant>

namespace {
constexpr int kClientTimeoutMs = 1000;

qint16 exceptionCode(QModbusPdu::ExceptionCode e) {
    const int c = static_cast<int>(e);
    if (c == 6) return modbuscode::SlaveBusy;  // "slave device busy" is reported as 16
    return static_cast<qint16>(c);
}
}  // namespace

// ---- channel ----

ModbusChannel::ModbusChannel(ModbusBus* bus) : QObject(bus), m_bus(bus) {}

int16_t ModbusChannel::dataWord(int i) const { return i >= 0 && i < kMaxWords ? m_words[i] : 0; }

void ModbusChannel::setDataWord(int i, int16_t v) {
    if (i >= 0 && i < kMaxWords) m_words[i] = v;
}

bool ModbusChannel::startTransaction() {
    if (m_busy) return false;
    m_busy = true;
    ModbusBus::Txn t{this, slaveAddress, writeMode, startRegister, registerCount, {}};
    if (writeMode != 0 && registerCount > 0 && registerCount <= kMaxWords) t.data = m_words.mid(0, registerCount);
    m_bus->submit(t);
    return true;
}

// ---- bus ----

ModbusBus::ModbusBus(const SerialSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_client(new QModbusRtuSerialClient(this)) {
    m_client->setTimeout(kClientTimeoutMs);
    m_client->setNumberOfRetries(0);  // the station counts failures itself
    m_guard.setSingleShot(true);
    connect(&m_guard, &QTimer::timeout, this, &ModbusBus::onGuardExpired);
}

ModbusBus::~ModbusBus() {
    if (m_reply) m_reply->disconnect(this);
    m_client->disconnectDevice();
}

ModbusChannel* ModbusBus::channel() { return new ModbusChannel(this); }

void ModbusBus::submit(const Txn& t) {
    m_queue.push_back(t);
    // Always from the event loop: a caller never sees an event inside startTransaction.
    QTimer::singleShot(0, this, &ModbusBus::pump);
}

bool ModbusBus::ensureConnected() {
    if (m_client->state() == QModbusDevice::ConnectedState) return true;
    if (m_client->state() != QModbusDevice::UnconnectedState) m_client->disconnectDevice();
    m_client->setConnectionParameter(QModbusDevice::SerialPortNameParameter, m_settings.device());
    m_client->setConnectionParameter(QModbusDevice::SerialBaudRateParameter, m_settings.baud);
    m_client->setConnectionParameter(QModbusDevice::SerialParityParameter, m_settings.parity);
    m_client->setConnectionParameter(QModbusDevice::SerialDataBitsParameter, m_settings.dataBits);
    m_client->setConnectionParameter(QModbusDevice::SerialStopBitsParameter, m_settings.stopBits);
    m_client->connectDevice();
    return m_client->state() == QModbusDevice::ConnectedState;
}

void ModbusBus::pump() {
    if (m_onWire || m_queue.empty()) return;
    m_current = m_queue.front();
    m_queue.pop_front();
    m_onWire = true;
    if (!m_current.channel) {  // its owner is gone: nothing to report to
        m_onWire = false;
        pump();
        return;
    }
    const Txn& t = m_current;
    if (t.node < 1 || t.node > 247) return finishCurrent(modbuscode::InvalidNode);
    if (t.start < 1 || t.count < 1 || t.count > ModbusChannel::kMaxWords) return finishCurrent(modbuscode::IllegalAddress);
    if (!ensureConnected()) return finishCurrent(modbuscode::SerialPort);

    const int address = t.start - 1;  // register r is protocol address r - 1
    QModbusReply* reply = nullptr;
    if (t.write == 0) {
        reply = m_client->sendReadRequest(QModbusDataUnit(QModbusDataUnit::HoldingRegisters, address, t.count), t.node);
    } else {
        QList<quint16> values;
        for (int16_t w : t.data) values << static_cast<quint16>(w);
        // One value goes out as FC06, more as FC16.
        reply = m_client->sendWriteRequest(QModbusDataUnit(QModbusDataUnit::HoldingRegisters, address, values), t.node);
    }
    if (!reply) return finishCurrent(modbuscode::SerialPort);
    ++m_sent;
    m_reply = reply;
    m_guard.start(m_guardMs);
    if (reply->isFinished()) {
        onReplyFinished();
        return;
    }
    connect(reply, &QModbusReply::finished, this, &ModbusBus::onReplyFinished);
}

void ModbusBus::onReplyFinished() {
    QModbusReply* reply = m_reply;
    if (!reply || (sender() && sender() != reply)) return;
    m_guard.stop();
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();

    qint16 code = 0;
    QVector<int16_t> words;
    switch (reply->error()) {
        case QModbusDevice::NoError:
            if (m_current.write == 0) {
                const QModbusDataUnit unit = reply->result();
                // A reply that does not hold the registers asked for is never decoded.
                if (unit.valueCount() != static_cast<qsizetype>(m_current.count)) {
                    code = modbuscode::ProtocolProblem;
                } else {
                    for (quint16 v : unit.values()) words << static_cast<int16_t>(v);
                }
            }
            break;
        case QModbusDevice::ProtocolError:
            code = reply->rawResult().isException() ? exceptionCode(reply->rawResult().exceptionCode())
                                                    : modbuscode::ProtocolProblem;
            break;
        case QModbusDevice::TimeoutError: code = modbuscode::NoResponse; break;
        case QModbusDevice::ReplyAbortedError: code = modbuscode::Timeout; break;
        case QModbusDevice::ConnectionError:
        case QModbusDevice::ReadError:
        case QModbusDevice::WriteError:
            code = modbuscode::SerialPort;
            m_client->disconnectDevice();  // reopened for the next transaction
            break;
        default: code = modbuscode::ProtocolProblem; break;
    }
    finishCurrent(code, words);
}

void ModbusBus::onGuardExpired() {
    // The client never finished the transaction (a stalled port does not time out there):
    // drop the reply and the port; the next transaction opens it again.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_client->disconnectDevice();
    finishCurrent(modbuscode::Timeout);
}

void ModbusBus::finishCurrent(qint16 code, const QVector<int16_t>& words) {
    QPointer<ModbusChannel> ch = m_current.channel;
    const bool write = m_current.write != 0;
    m_onWire = false;
    if (ch) {
        QTimer::singleShot(0, ch, [ch, code, write, words] {
            if (!ch) return;
            for (int i = 0; i < words.size() && i < ModbusChannel::kMaxWords; ++i) ch->m_words[i] = words[i];
            ch->m_busy = false;
            if (code != 0) emit ch->commError(code);
            else if (write) emit ch->writeComplete();
            else emit ch->readComplete();
        });
    }
    QTimer::singleShot(0, this, &ModbusBus::pump);
}
