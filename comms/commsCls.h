#pragma once
// Device-communication state shared by polling, decoding, the write path and the windows:
// tagDatabase, rawRegisterImage, writeQueue, the scan position and the mode flags.
#include "platform/modbus/ModbusBus.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVector>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tagcol {
enum TagColumn : int {
    DeviceIndex = 0, DeviceOn, TagName, DeviceName, DeviceType, SystemLog,
    LiveValue, DeviceLog, ScaleFactor, WriteMultiplier, LowLimit, HighLimit
};
}

constexpr int kDevices = 128;
constexpr int kTagsPerDevice = 60;
constexpr int kTagRows = kDevices * kTagsPerDevice;  // 7680
constexpr int kTagColumns = 12;
constexpr int kRawWords = 180;
constexpr int kWriteQueue = 61;

// The audit line a queue of writes answers for: the device and the action as audited before
// the queue was sent. Empty for a write that was not audited.
struct WriteAudit {
    QString device;
    QString action;
};

class commsCls : public QObject {
    Q_OBJECT
public:
    commsCls();

    bool lastWriteComplete = false;  // True while a queued write is in flight
    bool devicesScanComplete = false;
    bool profWriteActive = false;
    bool simActive = false;
    std::array<int16_t, kWriteQueue> writeRegister{};
    std::array<int16_t, kWriteQueue> writeValue{};
    int16_t lastAddWritten = 0;
    int16_t lastRegWritten = 0;
    int16_t lastAryPosWritten = 0;
    int16_t lastValWritten = 0;
    double previousSP = 0;
    bool resetReadAdd = false;
    int16_t deviceReadGroup = 0;
    int16_t deviceReadCount = 0;
    std::array<int16_t, kDevices> commReadErrCount{};
    int16_t addressCount = 0;
    std::array<std::array<int16_t, kRawWords>, kDevices> rawRegisterImage{};
    static constexpr int32_t tagDbSize = kTagRows - 1;

    // activeDeviceList: node addresses of the switched-on devices, then a spare 0.
    QVector<int16_t> activeDeviceList{0};

    // tagDatabase cell (column, row), or nullptr for an index outside the table. Callers whose
    // index comes from a file or a lookup that can be wrong test it and handle a miss themselves.
    QVariant* tagAt(int column, int row);
    const QVariant* tagAt(int column, int row) const;
    // The cell for an index the caller keeps inside the table. An index outside it never throws
    // (a throw from a slot would end the program): it is reported once on kestova.comms and
    // answers an empty cell, and a value written there is dropped.
    QVariant& tag(int column, int row);
    const QVariant& tag(int column, int row) const;

    // A LiveValue formatted from one raw word with the row's ScaleFactor: kept as it is when the
    // word and the factor are those it was formatted from and the cell still holds that very
    // text (nothing else has written the row since), else format() gives the new value. Polling
    // sees the same words over and over; only a change costs a new text.
    template <typename Format>
    void setLiveFromWord(int row, int16_t raw, Format&& format) {
        QVariant* live = tagAt(tagcol::LiveValue, row);
        if (!live) return badIndex(tagcol::LiveValue, row);
        QVariant& cell = *live;
        const QVariant& factor = tag(tagcol::ScaleFactor, row);
        LiveMemo& m = liveMemo(row);
        if (m.valid && m.raw == raw && m.factor == factor && cell.typeId() == QMetaType::QString &&
            static_cast<const QString*>(cell.constData())->constData() == m.text.constData())
            return;
        cell = format();
        m.valid = cell.typeId() == QMetaType::QString;
        m.raw = raw;
        m.factor = factor;
        m.text = m.valid ? *static_cast<const QString*>(cell.constData()) : QString();
    }

    // The Modbus control reserved for queued writes; set by whoever builds the bus.
    QPointer<ModbusChannel> modbusWriteControl;

    // Sends writeQueue entries 0..count-1 to one device, one single-register write after the
    // other. Returns once the first write has started; each next entry starts when the write
    // handling reports the previous one done or failed (writeFinished). The call is dropped
    // without a message while the write control or an earlier queue is still busy, a schedule
    // transfer runs or simulation is on. The entries are copied, so a caller may refill
    // writeQueue at once. `audited`: the change the caller audited before sending; when the
    // queue is dropped, or one of its writes fails or cannot start, the audit trail says so
    // once (securityCls::auditFailedWrite).
    void writeToController(int16_t nodeAddress, int reserved, int32_t count, const WriteAudit& audited = {});
    // Called by the write-done and write-failure handling, after lastWriteComplete is cleared.
    void writeFinished();
    // Called by the write-failure handling with the failure's code, before writeFinished.
    void writeFailed(int16_t errorCode);
    bool writeQueueActive() const { return m_sending; }
    // Whether writeToController would send now: not in simulation, no schedule transfer, and
    // the write control free. Callers test it before auditing a write.
    bool canWriteNow() const;
    bool allDevicesScanned();
    void writeErrorAlert(int16_t errorCode);
    static QString writeErrorText(int16_t errorCode);
    // Why a write failed, in one line, for the audit trail.
    static QString writeFailureReason(int16_t errorCode);

signals:
    // The scan position, the device list or the mode was set from outside the polling engine
    // (device list rebuilt, Device Setup, Mode menu): reads planned ahead no longer hold.
    void pollingChanged();

private:
    int16_t retAryPos(int16_t nodeAddress) const;
    void sendNextWrite();

    std::vector<QVariant> m_tags;
    void badIndex(int column, int row) const;
    mutable QVariant m_outside;  // what tag() answers for an index outside the table
    mutable std::optional<std::pair<int, int>> m_lastBadIndex;
    struct LiveMemo {
        bool valid = false;
        int16_t raw = 0;
        QVariant factor;
        QString text;  // shares the cell's text while the cell holds it
    };
    LiveMemo& liveMemo(int row);
    std::vector<LiveMemo> m_liveMemo;
    struct PendingWrite { int16_t reg, value; };
    std::vector<PendingWrite> m_pending;
    size_t m_next = 0;
    int16_t m_writeNode = 0;
    bool m_sending = false;
    WriteAudit m_audit;  // of the queue on its way; cleared once its failure is in the trail
    void auditFailure(const QString& why);
};
