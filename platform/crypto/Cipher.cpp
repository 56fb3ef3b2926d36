/*
 * Derives a 128-bit key from a pass phrase, seals and opens byte strings with AES-GCM under it,
 * and hashes files in blocks. setPassPhrase must succeed before anything can be sealed or opened;
 * until then both directions return nullopt. A sealed string carries its own nonce and tag, so
 * opening needs only the same phrase and the same associated data. OpenSSL contexts are held by
 * smart pointers, so the early returns free them.
 */
#include "platform/crypto/Cipher.h"

#include "platform/files/RegularFile.h"

#include <QFile>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {
constexpr int nonceLen = 12, tagLen = 16;
// Fixed so that every station sharing a pass phrase derives the same key.
const unsigned char keySalt[] = "BRK Kestova line cipher";
// The count goes into the key just as the salt does: with another value the same phrase gives
// another key, and lines sealed earlier no longer open.
constexpr int keyIterations = 100000;

struct CtxFree { void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); } };
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;
}  // namespace

void Cipher::setPassPhrase(const QString& passPhrase) {
    // The derivation is slow by design, so an unchanged phrase keeps its key. If it failed,
    // m_keyed is false and the same phrase is tried again on the next call.
    if (m_keyed && passPhrase == m_phrase) return;
    const QByteArray p = passPhrase.toLatin1();
    // The - 1 leaves the literal's closing zero byte out of the salt.
    m_keyed = PKCS5_PBKDF2_HMAC(p.constData(), p.size(), keySalt, sizeof keySalt - 1, keyIterations, EVP_sha256(),
                                sizeof m_key, m_key) == 1;
    m_phrase = passPhrase;
}

std::optional<QByteArray> Cipher::encrypt(const QByteArray& plain) const { return encrypt(plain, QByteArray()); }

std::optional<QByteArray> Cipher::decrypt(const QByteArray& sealed) const { return decrypt(sealed, QByteArray()); }

std::optional<QByteArray> Cipher::encrypt(const QByteArray& plain, const QByteArray& aad) const {
    if (!m_keyed) return std::nullopt;
    // Nonce, ciphertext and tag share one buffer, and GCM keeps the text's length: 100 bytes of
    // text become 12 + 100 + 16 = 128.
    QByteArray out(nonceLen + plain.size() + tagLen, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (RAND_bytes(o, nonceLen) != 1) return std::nullopt;
    Ctx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_gcm(), nullptr, m_key, o) != 1) return std::nullopt;
    // A null output pointer tells OpenSSL that these bytes are associated data: they enter the tag
    // but produce no output. They must go in before the text.
    if (!aad.isEmpty() &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.constData()), aad.size()) != 1)
        return std::nullopt;
    if (!plain.isEmpty() &&
        EVP_EncryptUpdate(ctx.get(), o + nonceLen, &len, reinterpret_cast<const unsigned char*>(plain.constData()),
                          plain.size()) != 1)
        return std::nullopt;
    if (EVP_EncryptFinal_ex(ctx.get(), o + nonceLen + len, &len) != 1) return std::nullopt;
    // The tag exists only once the final call has run, so it is fetched last.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagLen, o + nonceLen + plain.size()) != 1)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> Cipher::decrypt(const QByteArray& sealed, const QByteArray& aad) const {
    // Nonce and tag alone take 28 bytes; exactly 28 is a sealed empty text.
    if (!m_keyed || sealed.size() < nonceLen + tagLen) return std::nullopt;
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.constData());
    const int bodyLen = sealed.size() - nonceLen - tagLen;
    QByteArray plain(bodyLen, '\0');
    auto* p = reinterpret_cast<unsigned char*>(plain.data());
    Ctx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_gcm(), nullptr, m_key, in) != 1) return std::nullopt;
    if (!aad.isEmpty() &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.constData()), aad.size()) != 1)
        return std::nullopt;
    if (bodyLen > 0 && EVP_DecryptUpdate(ctx.get(), p, &len, in + nonceLen, bodyLen) != 1) return std::nullopt;
    // The expected tag must be set before the final call, which compares it. Until that succeeds
    // the deciphered bytes are unproven, so they are returned only afterwards.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagLen,
                            const_cast<unsigned char*>(in + nonceLen + bodyLen)) != 1)
        return std::nullopt;
    if (EVP_DecryptFinal_ex(ctx.get(), p + len, &len) != 1) return std::nullopt;  // tag mismatch
    return plain;
}

std::optional<QByteArray> Cipher::sha256File(const QString& path) {
    QFile f(path);
    if (!regularfile::open(f, path)) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    QByteArray buf(1 << 16, '\0');
    for (;;) {
        const qint64 n = f.read(buf.data(), buf.size());
        if (n < 0) return std::nullopt;
        // A read of zero bytes is the end of the file, a negative one an error; an empty file thus
        // still gets a digest.
        if (n == 0) break;
        if (EVP_DigestUpdate(md.get(), buf.constData(), static_cast<size_t>(n)) != 1) return std::nullopt;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int dlen = 0;
    if (EVP_DigestFinal_ex(md.get(), digest, &dlen) != 1) return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(dlen));
}
