#include "platform/RelayCard.h"

#include <hidapi.h>

namespace relaycard {
namespace {
// Ontrak ADU relay cards.
constexpr unsigned short kVendor = 0x0a07;
}

void* open() {
    if (hid_init() != 0) return nullptr;
    hid_device_info* list = hid_enumerate(kVendor, 0);
    hid_device* dev = nullptr;
    for (hid_device_info* i = list; i && !dev; i = i->next) dev = hid_open_path(i->path);
    hid_free_enumeration(list);
    return dev;
}

bool write(void* handle, const QByteArray& command) {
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
