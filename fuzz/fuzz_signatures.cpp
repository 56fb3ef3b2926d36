// Signature files: the chain of sealed records opened in order, each record's fields, and the
// last line the logger continues the chain from. An input starting with 'P' is plain records,
// sealed into a chain first so that the record parsing behind the cipher is reached.
#include "fuzz/FuzzStation.h"
#include "logging/logFileIo.h"
#include "logging/logFormats.h"
#include "logging/signatureChain.h"
#include "platform/crypto/StationKey.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Services& s = fuzz::station();
    const QString dataFile = QStringLiteral("Oven_12-8-2026 10-00-00.csv");
    static const std::optional<stationkey::Signer> key = stationkey::Signer::load();
    if (!key) std::abort();
    static const QList<QByteArray> trusted{key->publicKey()};
    QByteArray in = fuzz::bytes(data, size);
    if (in.startsWith('P')) {
        QByteArray sealed, previous;
        for (const QString& record : logfmt::splitLines(in.mid(1))) {
            const auto line = sigchain::seal(s.cipherObject, *key, record, dataFile, previous);
            if (!line) std::abort();
            sealed += line->toLatin1() + "\r\n";
            previous = sigchain::signatureOf(*line);
        }
        in = sealed;
    }
    fuzz::putDefault("fuzz.sif", in);
    (void)sigchain::signatureOf(logio::lastLine(fuzz::defaultsPath("fuzz.sif")));
    for (const sigchain::Opened& o : sigchain::openAll(s.cipherObject, trusted, logfmt::splitLines(in), dataFile))
        if (o.ok) (void)logfmt::parseSignatureRecord(o.text);
    return 0;
}
