#pragma once
// Line cipher and file hash.
// Lines: AES-128-GCM with a fresh random 96-bit nonce per line; the stored form is
// nonce + ciphertext + 128-bit tag. A damaged or altered line fails to decipher.
// The key comes from the pass phrase by PBKDF2-HMAC-SHA256, derived once per pass phrase.
#include <QByteArray>
#include <QString>
#include <optional>

class Cipher {
public:
    void setPassPhrase(const QString& passPhrase);
    bool hasKey() const { return m_keyed; }

    std::optional<QByteArray> encrypt(const QByteArray& plain) const;
    std::optional<QByteArray> decrypt(const QByteArray& sealed) const;
    // The same with associated data: bytes that are authenticated with the line but not stored
    // in it, so a line only opens in the context it was sealed in.
    std::optional<QByteArray> encrypt(const QByteArray& plain, const QByteArray& aad) const;
    std::optional<QByteArray> decrypt(const QByteArray& sealed, const QByteArray& aad) const;
    static constexpr int tagLength = 16;  // the last bytes of every sealed line

    // SHA-256 of a whole file, streamed; nullopt when it cannot be read.
    static std::optional<QByteArray> sha256File(const QString& path);

private:
    QString m_phrase;
    unsigned char m_key[16] = {};
    bool m_keyed = false;
};
