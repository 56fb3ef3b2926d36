#pragma once
// What every fuzz target shares: one station per process (services made once, because keying
// the cipher is slow) in a temporary project folder, with message boxes answered by their
// default button, and a way to hand the fuzz input to a reader as the file it reads.
#include "core/Services.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace fuzz {
// The station of this process: QApplication (off screen), services and project folder.
Services& station();

// The input as bytes.
inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Replaces Defaults/<name> of the project folder with the input.
void putDefault(const char* name, const QByteArray& content);
// The full path of Defaults/<name>.
QString defaultsPath(const char* name);

// Points the services' narrow views (access check, alarm switches, log settings) at the current
// objects, as the shell's creation of the services does.
void relink();

// Each input starts from a service in its first state, so a finding replays from its input alone.
template <typename T>
T& fresh(std::shared_ptr<T>& service) {
    service = std::make_shared<T>();
    relink();
    return *service;
}

// The content of an enciphered file from the input: an input starting with 'P' is plain text
// whose lines are enciphered as the station stores them, so the parsing behind the cipher is
// reached too (a mutated cipher line never deciphers); any other input is the file as it is.
QByteArray cipherFile(const QByteArray& input);
}  // namespace fuzz
