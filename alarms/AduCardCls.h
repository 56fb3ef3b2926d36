#pragma once
// The USB relay card: the main alarm contact, the auto-dialer contact and its timed pulse,
// and their settings file adu.cfg.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>

// The five stored settings (adu.cfg).
struct RelayCardSettings {
    int16_t alarmAssign = 0;
    int16_t dialerAssign = 0;
    bool alarmEnabled = false;
    bool dialerEnabled = false;
    int16_t dialerResetTime = 0;
};

// Reading adu.cfg over its text: every line overwrites the settings field by field; an empty line
// ends the reading. ok is false when a line has fewer than five fields or a field does not convert
// (the fields stored before it keep their new values).
struct AduCfgParse {
    RelayCardSettings settings;
    bool ok = true;
};
AduCfgParse parseAduCfg(const QStringList& lines, const RelayCardSettings& current);
QString formatAduCfg(const RelayCardSettings& s);

class AduCardCls : public QObject {
    Q_OBJECT
public:
    AduCardCls();
    ~AduCardCls() override;

    // Opens the card named by the station's settings (section "RelayCard", VendorId/ProductId).
    void openAduDev();
    void closeAduDev();
    bool connected() const { return aduHandle != nullptr; }

    // Relay on ("SK<n>") and off ("RK<n>"); failures (no card) are absorbed.
    int setAduRelay(const QString& theRelay);
    int clearAduRelay(const QString& theRelay);

    void readAlmCardSettings();
    bool writeAlmCardSettings();  // false when adu.cfg could not be written (reported here)

    RelayCardSettings settings() const { return {alarmAssign, dialerAssign, alarmEnabled, dialerEnabled, dialerResetTime}; }
    void setSettings(const RelayCardSettings& s);

    // Starts a dialer pulse unless one is running: contact on, then off after dialerResetTime ticks.
    void startDialerPulse();
    // One second of a running pulse.
    void dialerTick();

    void* aduHandle = nullptr;
    int16_t alarmAssign = 0;
    int16_t dialerAssign = 0;
    bool alarmEnabled = false;
    bool dialerEnabled = false;
    int16_t dialerResetTime = 0;
    int16_t secsElapsed = 0;

    // Runs only while a dialer pulse is on; 1000 ms.
    QTimer dialerResetTimer;
};
