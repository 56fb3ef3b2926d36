#pragma once
// Device-communication state shared by polling, decoding, the write path and the windows:
// tagDatabase, rawRegisterImage, writeQueue, the scan position and the mode flags.
#include <QObject>
#include <QVariant>
#include <QVector>

#include <array>
#include <cstdint>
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

    // tagDatabase cell (column, row); an index outside the table is a range error (KestovaError 9).
    QVariant& tag(int column, int row);
    const QVariant& tag(int column, int row) const;

private:
    std::vector<QVariant> m_tags;
};
