#include "platform/peripherals/RelayCard.h"

#include <hidapi.h>

namespace relaycard {
namespace {
WriteHook& hook() {
    static WriteHook h;
    return h;
}
}  // namespace

void setWriteHook(WriteHook h) { hook() = std::move(h); }

void* open(unsigned short vendor, unsigned short product) {
    if (vendor == 0 || product == 0) return nullptr;  // 0 would match any device
    if (hid_init() != 0) return nullptr;
    return hid_open(vendor, product, nullptr);
}

bool write(void* handle, const QByteArray& command) {
    if (hook()) return hook()(handle, command);
    if (!handle) return false;
    // Reports are 8 bytes: report id 1, then the command text padded with zeros.
    unsigned char report[8] = {1};
    for (int i = 0; i < command.size() && i < 7; ++i) report[i + 1] = static_cast<unsigned char>(command[i]);
    return hid_write(static_cast<hid_device*>(handle), report, sizeof report) == static_cast<int>(sizeof report);
}

void close(void* handle) {
    if (handle) hid_close(static_cast<hid_device*>(handle));
}
}  // namespace relaycard
