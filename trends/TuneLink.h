#pragma once
// The tuning window's own Modbus traffic, on two channels of the station's one bus: the block
// read of the tuning values and the five single-register writes, one after the other. Each
// request remembers the device and family it was sent for, so a reply can be matched to what
// the window shows when it arrives. GUI thread; every event comes from the event loop.
#include "trends/loopTuningMap.h"

#include <QObject>
#include <QPointer>
#include <QVector>

#include <array>
#include <cstdint>

class ModbusBus;
class ModbusChannel;

class TuneLink : public QObject {
    Q_OBJECT
public:
    explicit TuneLink(ModbusBus& bus, QObject* parent = nullptr);
    // The channels go with the window; the bus drops what they still had queued.
    ~TuneLink() override;

    enum class Start { Started, Busy, Refused };
    // Refused (without a word) in simulation or during a schedule transfer.
    Start read(int16_t device, int16_t controllerType);
    bool readBusy() const;

    // Writes the five registers in the order of the map, each after the previous one has
    // reported. Refused while a write runs, in simulation or during a schedule transfer.
    Start write(int16_t device, int16_t controllerType, const std::array<int16_t, tuning::kValues>& raw);
    bool writeBusy() const { return m_writing; }

    ModbusChannel* readChannel() const { return m_read; }
    ModbusChannel* writeChannel() const { return m_write; }

signals:
    void readDone(int16_t device, int16_t controllerType, const QVector<int16_t>& words);
    void readFailed(int16_t device, qint16 code);
    void registerFailed(int index, qint16 code);
    void writeFinished(int failures);

private:
    void nextWrite();
    static bool refused();

    QPointer<ModbusChannel> m_read, m_write;
    int16_t m_readDevice = -1, m_readType = -1;
    int16_t m_writeNode = 0;
    std::array<int16_t, tuning::kValues> m_regs{}, m_vals{};
    int m_next = 0, m_failures = 0;
    bool m_writing = false;
};
