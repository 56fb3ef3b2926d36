/*
 * Converts between register words and text, passing hex work on to the hex helpers. getSchedName
 * joins the name words of a device's register image and strips the blanks at both ends.
 */
#include "comms/bitFuncCls.h"

#include "comms/ControllerType.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Services.h"
#include "platform/crypto/Hex.h"

QString bitFuncCls::BinaryToHex(const QByteArray& bytes) { return hex::fromBytes(bytes); }

QByteArray bitFuncCls::HexToBinary(const QString& hexText) { return hex::toBytes(hexText); }

QString bitFuncCls::wordToChrs(int16_t w) {
    int lo = w & 0xFF, hi = ByteHi(w);
    // 0x4241 gives "AB"; 0x0041 gives "A" and a blank.
    if (lo == 0) lo = 32;
    if (hi == 0) hi = 32;
    return QString(QChar(lo)) + QChar(hi);
}

QString bitFuncCls::getSchedName(int16_t device) const {
    if (device < 0 || device >= 128) return QString();
    const int t = svc().ctrlData->controllerType[device];
    const int first = traitsOf(static_cast<int16_t>(t)).schedNameFirst, last = traitsOf(static_cast<int16_t>(t)).schedNameLast;
    QString name;
    // A family without a name has first 0 and last -1, so the loop does not run.
    for (int i = first; i <= last; ++i) name += wordToChrs(svc().comms->rawRegisterImage[device][i]);
    // Only blanks are padding; other white space (a tab, a no-break space) belongs to the name.
    qsizetype b = 0, e = name.size();
    while (b < e && name[b] == QLatin1Char(' ')) ++b;
    while (e > b && name[e - 1] == QLatin1Char(' ')) --e;
    return name.mid(b, e - b);
}
