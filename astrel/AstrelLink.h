#pragma once
// The detail view's own two Modbus controls on the station's bus (modProfRead, modProfWrite),
// shared by the alarm block and the schedule transfers. Every request carries the device and
// the purpose it was sent for, and its completion is reported with them, so a reply is never
// taken for another request (a late reply after a device change still names the old device).
//
// GUI thread only. One transaction at a time per control; while a schedule transfer of
// another window holds polling (commsCls::profWriteActive) the alarm block is not sent.
#include <QObject>
#include <QPointer>
#include <QVector>

#include <cstdint>
#include <utility>

class ModbusBus;
class ModbusChannel;

class AstrelLink : public QObject {
    Q_OBJECT
public:
    enum class Purpose { None, AlarmRead, AlarmWrite, ScheduleCount, ScheduleRead, ScheduleWrite };

    // The view's two controls on a bus, made the first time and kept by the bus.
    static std::pair<ModbusChannel*, ModbusChannel*> channelsOf(ModbusBus& bus);

    AstrelLink(ModbusChannel* read, ModbusChannel* write, QObject* parent = nullptr);
    ~AstrelLink() override;

    // False when nothing was started (no control, control busy, or held by a transfer).
    bool startRead(int16_t device, int startRegister, int count, Purpose p);
    bool startWrite(int16_t device, int startRegister, const QVector<int16_t>& words, Purpose p);

    bool readBusy() const;
    bool writeBusy() const;
    Purpose readPending() const { return m_read.purpose; }
    Purpose writePending() const { return m_write.purpose; }

    // A schedule transfer holds polling and the station's write path for its whole run; the
    // hold ends with the transfer and, at the latest, when the link goes (its window closed).
    void beginTransfer();
    void endTransfer();
    bool transferActive() const { return m_transfer; }

signals:
    void readDone(AstrelLink::Purpose p, int16_t device, const QVector<int16_t>& words);
    void readFailed(AstrelLink::Purpose p, int16_t device, qint16 code);
    void writeDone(AstrelLink::Purpose p, int16_t device);
    void writeFailed(AstrelLink::Purpose p, int16_t device, qint16 code);

private:
    struct Pending {
        Purpose purpose = Purpose::None;
        int16_t device = 0;
    };
    bool allowed(Purpose p) const;
    QPointer<ModbusChannel> m_readCh, m_writeCh;
    Pending m_read, m_write;
    bool m_transfer = false;
};
