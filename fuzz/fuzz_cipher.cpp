// Deciphering stored lines: the hex text of a line and the sealed bytes themselves.
#include "comms/bitFuncCls.h"
#include "core/fileIoCls.h"
#include "fuzz/FuzzStation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Services& s = fuzz::station();
    const QByteArray in = fuzz::bytes(data, size);
    const QString text = QString::fromLatin1(in);
    (void)s.fileIo->decryptData(text);
    (void)bitFuncCls::HexToBinary(text);
    (void)s.cipherObject.decrypt(in);
    return 0;
}
