#pragma once
// The USB relay card over HID: open the first card attached, send it text commands, close it.
#include <QByteArray>

namespace relaycard {
void* open();  // null when no card is attached
bool write(void* handle, const QByteArray& command);
void close(void* handle);
}  // namespace relaycard
