/*
 * Drives a USB relay card through short text commands and keeps its five settings, which travel as
 * one comma-separated line between adu.cfg and the members. openAduDev stores the handle that both
 * relay commands pass on, so it has to come before them for a card to be reached. A dialer pulse
 * starts in startDialerPulse, which switches the contact on and starts the timer; dialerTick then
 * counts seconds in secsElapsed and switches the contact off. Both work on the current members, so
 * settings changed by setSettings count from the next tick.
 */
#include "alarms/AduCardCls.h"

#include "core/Services.h"
#include "core/fileIoCls.h"
#include "platform/widgets/MsgBox.h"
#include "platform/peripherals/RelayCard.h"
#include "platform/files/Settings.h"
#include "platform/files/TextFile.h"

namespace {
const QString kSection = QStringLiteral("RelayCard");

// Base 0 lets the text choose its notation: "16" and "0x10" both give 16, while "010" is octal and
// gives 8. Text that is no number, 0 and values above 65535 fall back to def.
unsigned short idSetting(const QString& key, unsigned short def) {
    bool ok = false;
    const uint v = settings::text(kSection, key, QString::number(def)).trimmed().toUInt(&ok, 0);
    return ok && v > 0 && v <= 0xffff ? static_cast<unsigned short>(v) : def;
}

QString sw(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }
}  // namespace

// Works on a copy of current, so a field that is never reached keeps its present value. The line
// "3,4" stores both assignments, finds no field 2 and ends with ok false. An empty list returns
// current with ok true.
AduCfgParse parseAduCfg(const QStringList& lines, const RelayCardSettings& current) {
    AduCfgParse out{current, true};
    RelayCardSettings& s = out.settings;
    for (const QString& line : lines) {
        if (line.isEmpty()) break;
        const QStringList f = line.split(QLatin1Char(','));
        const auto i16 = [&](int k, int16_t& to) {
            const auto v = k < f.size() ? textfile::toInt16(f[k]) : std::nullopt;
            if (v) to = *v;
            return v.has_value();
        };
        const auto sw = [&](int k, bool& to) {
            const auto v = k < f.size() ? textfile::toSwitch(f[k]) : std::nullopt;
            if (v) to = *v;
            return v.has_value();
        };
        // The || chain stops at the first field that fails, so nothing to its right is stored.
        if (!i16(0, s.alarmAssign) || !i16(1, s.dialerAssign) || !sw(2, s.alarmEnabled) || !sw(3, s.dialerEnabled) ||
            !i16(4, s.dialerResetTime)) {
            out.ok = false;
            break;
        }
    }
    return out;
}

// The order must match the indexes 0 to 4 in parseAduCfg, for example "1,2,True,False,30".
QString formatAduCfg(const RelayCardSettings& s) {
    return QStringLiteral("%1,%2,%3,%4,%5").arg(s.alarmAssign).arg(s.dialerAssign).arg(sw(s.alarmEnabled), sw(s.dialerEnabled)).arg(s.dialerResetTime);
}

AduCardCls::AduCardCls() {
    // One tick a second lets secsElapsed be compared directly with dialerResetTime.
    dialerResetTimer.setInterval(1000);
    connect(&dialerResetTimer, &QTimer::timeout, this, &AduCardCls::dialerTick);
}

AduCardCls::~AduCardCls() { closeAduDev(); }

void AduCardCls::openAduDev() {
    aduHandle = relaycard::open(idSetting(QStringLiteral("VendorId"), relaycard::kDefaultVendor),
                                idSetting(QStringLiteral("ProductId"), relaycard::kDefaultProduct));
}

void AduCardCls::closeAduDev() {
    relaycard::close(aduHandle);
    // Makes connected() report false from here on.
    aduHandle = nullptr;
}

int AduCardCls::setAduRelay(const QString& theRelay) {
    return relaycard::write(aduHandle, QByteArrayLiteral("SK") + theRelay.toLatin1()) ? 1 : 0;
}

int AduCardCls::clearAduRelay(const QString& theRelay) {
    return relaycard::write(aduHandle, QByteArrayLiteral("RK") + theRelay.toLatin1()) ? 1 : 0;
}

void AduCardCls::setSettings(const RelayCardSettings& s) {
    alarmAssign = s.alarmAssign;
    dialerAssign = s.dialerAssign;
    alarmEnabled = s.alarmEnabled;
    dialerEnabled = s.dialerEnabled;
    dialerResetTime = s.dialerResetTime;
}

void AduCardCls::readAlmCardSettings() {
    const auto lines = textfile::readLines(svc().fileIo->projectPath(QStringLiteral("\\Defaults\\adu.cfg")),
                                           textfile::capFor(1, 8 * (textfile::numberChars + 1)));
    // A file that cannot be read counts as an empty list and leaves the settings as they are;
    // fields read before a bad one do take effect, ahead of the message.
    const AduCfgParse p = parseAduCfg(lines.value_or(QStringList()), settings());
    setSettings(p.settings);
    if (!lines || !p.ok)
        msg::box(QStringLiteral("The application has encountered and error while reading file \r\nadu.cfg. The file is damaged or missing."),
                 msg::OKOnly);
}

bool AduCardCls::writeAlmCardSettings() {
    if (textfile::writeLines(svc().fileIo->projectPath(QStringLiteral("\\Defaults\\adu.cfg")), {formatAduCfg(settings())}))
        return true;
    msg::box(QStringLiteral("Error 75 = Path/File access error. Error writing alarm card settings to file! Please Contact\r\nfactory with this error."),
             msg::Critical | msg::OKOnly);
    return false;
}

void AduCardCls::startDialerPulse() {
    if (dialerResetTimer.isActive()) return;  // one pulse at a time; a new alarm does not lengthen it
    secsElapsed = 0;
    setAduRelay(QString::number(dialerAssign));
    dialerResetTimer.start();
}

void AduCardCls::dialerTick() {
    if (!dialerEnabled) return;  // the count stands still, the contact stays on
    ++secsElapsed;
    // At or past the reset time: a time lowered during the pulse, or below 1, still ends it.
    if (secsElapsed >= dialerResetTime) {
        // With a reset time of 3 the third tick gets here, about three seconds after the start.
        clearAduRelay(QString::number(dialerAssign));
        dialerResetTimer.stop();
        secsElapsed = 0;
    }
}
