#include "comms/bitFuncCls.h"

#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Services.h"

QString bitFuncCls::BinaryToHex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray bitFuncCls::HexToBinary(const QString& hexText) {
    QByteArray out;
    out.reserve(hexText.size() / 2 + 1);
    for (qsizetype i = 0; i < hexText.size(); i += 2) {
        // Read up to two digits from the left, stopping at the first non-digit.
        int v = 0;
        for (qsizetype k = i; k < i + 2 && k < hexText.size(); ++k) {
            const char16_t c = hexText[k].unicode();
            const int d = c >= u'0' && c <= u'9' ? c - u'0'
                        : c >= u'a' && c <= u'f' ? c - u'a' + 10
                        : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
            if (d < 0) break;
            v = v * 16 + d;
        }
        out.append(static_cast<char>(v));
    }
    return out;
}

QString bitFuncCls::wordToChrs(int16_t w) {
    int lo = w & 0xFF, hi = ByteHi(w);
    if (lo == 0) lo = 32;
    if (hi == 0) hi = 32;
    return QString(QChar(lo)) + QChar(hi);
}

QString bitFuncCls::getSchedName(int16_t device) const {
    if (device < 0 || device >= 128) return QString();
    const int t = svc().ctrlData->controllerType[device];
    int first = 0, last = -1;
    if (t == 0 || t == 19) { first = 18; last = 22; }
    else if (t == 18) { first = 16; last = 22; }
    QString name;
    for (int i = first; i <= last; ++i) name += wordToChrs(svc().comms->rawRegisterImage[device][i]);
    // Only blanks are padding; other white space (a tab, a no-break space) belongs to the name.
    qsizetype b = 0, e = name.size();
    while (b < e && name[b] == QLatin1Char(' ')) ++b;
    while (e > b && name[e - 1] == QLatin1Char(' ')) --e;
    return name.mid(b, e - b);
}
