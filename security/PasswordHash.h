#pragma once
// Passwords are kept only as salted PBKDF2-HMAC-SHA256 hashes, never in a recoverable form.
// Stored text: "pbkdf2$<iterations>$<saltHex>$<hashHex>" (no commas, so it fits a user record).
#include <QString>

namespace pwhash {
constexpr int iterations = 600000;  // new hashes; a stored hash keeps the count it records
constexpr int saltBytes = 16;
constexpr int hashBytes = 32;

// A fresh random salt per call; empty text when the random source fails.
QString make(const QString& password);
// Constant-time comparison of the derived hash; a malformed stored text never matches.
bool verify(const QString& password, const QString& stored);
// True for a well-formed stored text made with fewer iterations than new hashes take.
bool weakerThanNew(const QString& stored);
}  // namespace pwhash
