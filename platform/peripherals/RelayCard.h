#pragma once
// The USB relay card over HID: open the card of the given vendor and product ids (never any
// other HID device), send it text commands, close it.
#include <QByteArray>

#include <functional>

namespace relaycard {
// Ontrak ADU218, eight relays: the ids a station uses unless its settings name others.
constexpr unsigned short kDefaultVendor = 0x0a07;
constexpr unsigned short kDefaultProduct = 218;

void* open(unsigned short vendor, unsigned short product);  // null when no such card is attached
bool write(void* handle, const QByteArray& command);
void close(void* handle);

// Tests record the commands instead of sending them: while set, write() hands every command
// (with the handle it was given, possibly null) to the hook and returns its answer.
using WriteHook = std::function<bool(void* handle, const QByteArray& command)>;
void setWriteHook(WriteHook hook);
}  // namespace relaycard
