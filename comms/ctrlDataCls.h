#pragma once
// Per-device tables of the project and their readers (files under Defaults/).
// Every reader reports its own failure in a message box and keeps what it read before it.
#include <QString>

#include <array>
#include <cstdint>

class ctrlDataCls {
public:
    std::array<std::array<QString, 16>, 128> diNames;
    std::array<std::array<QString, 30>, 128> alarmNames;
    std::array<std::array<QString, 32>, 128> optionNames;
    std::array<std::array<QString, 32>, 128> optionEnable;
    std::array<std::array<QString, 32>, 128> outputNames;
    std::array<QString, 128> deviceNames;
    std::array<int16_t, 128> controllerType{};
    std::array<bool, 128> controllerOn{};
    std::array<std::array<int16_t, 6>, 128> devSetup{};
    std::array<int16_t, 128> valPos{};

    // System event k (0..31) of device d may be used: its enable text read as a switch.
    bool optionEnabled(int d, int k) const;

    void initFiles();
    void readDiFile();
    void readAlarmsFile();
    void readOptionFile();
    void readOptionEnableFile();
    void ReadOutputNameFile();
    void readCtrlNumFile();
    void readDeviceLogOptions();
    void readSysLogOptions();
    void readCommAlarmSettings();
    void activateControllers();

private:
    template <size_t W>
    void readNameFile(const QString& file, std::array<std::array<QString, W>, 128>& table, const QString& message);
};

// Writes the whole of tags.tgn from tagDatabase (11 lines per row); false when the file could
// not be replaced (the old file is then kept whole).
bool writeTagFile();
