/*
 * Keeps a station's Ed25519 key pair on disk, signs with it and checks signatures. Signer::load
 * creates the private key if there is none, reads it back from the file and refreshes the public
 * file beside it; sign then works from the key in memory. trustedKeys gathers the station's own
 * public key and those in the Trusted folder as raw bytes, the form verify takes. verify only
 * tells whether a signature fits the key it is given, so the caller has to pick that key from
 * trustedKeys.
 */
#include "platform/crypto/StationKey.h"

#include "platform/files/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stationkey {
namespace {
using Key = std::shared_ptr<EVP_PKEY>;
// The deleter also runs for a null pointer, which EVP_PKEY_free accepts, so a failed OpenSSL call
// can be wrapped directly and tested afterwards.
Key own(EVP_PKEY* k) { return Key(k, EVP_PKEY_free); }

struct BioFree { void operator()(BIO* b) const { BIO_free(b); } };
using Bio = std::unique_ptr<BIO, BioFree>;

// The BIO reads the array's memory without copying it, so the bytes must outlive the BIO; callers
// hold them in a local declared before it.
Bio memoryOf(const QByteArray& bytes) { return Bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size()))); }

// The memory still belongs to the BIO, so the bytes are copied out before the caller frees it.
QByteArray bytesOf(BIO* b) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(b, &data);
    return n > 0 ? QByteArray(data, qsizetype(n)) : QByteArray();
}

// An empty result stands for no usable key: a null pointer, another key type or a failed read.
// Callers can therefore pass on a key that did not parse.
QByteArray rawPublic(EVP_PKEY* k) {
    if (!k || EVP_PKEY_get_id(k) != EVP_PKEY_ED25519) return {};
    QByteArray raw(publicKeyLength, '\0');
    size_t len = size_t(raw.size());
    if (EVP_PKEY_get_raw_public_key(k, reinterpret_cast<unsigned char*>(raw.data()), &len) != 1 || len != publicKeyLength)
        return {};
    return raw;
}

// Key files are a few hundred bytes; anything much larger is not one.
std::optional<QByteArray> readSmall(const QString& path) {
    QFile f(path);
    if (!regularfile::open(f, path)) return std::nullopt;
    QByteArray b = f.read(64 * 1024);
    // Bytes left after the first 64 KiB mean the file is too large, and it is refused rather than
    // parsed in part.
    if (!f.atEnd()) return std::nullopt;
    return b;
}

Key readPrivate(const QString& path) {
    const auto pem = readSmall(path);
    if (!pem) return {};
    Bio b = memoryOf(*pem);
    Key k = own(PEM_read_bio_PrivateKey(b.get(), nullptr, nullptr, nullptr));
    if (!k || EVP_PKEY_get_id(k.get()) != EVP_PKEY_ED25519) {
        ERR_clear_error();  // the next user of the library starts from a clean error queue
        return {};
    }
    return k;
}

QByteArray privatePem(EVP_PKEY* k) {
    Bio b(BIO_new(BIO_s_mem()));
    if (!b || PEM_write_bio_PrivateKey(b.get(), k, nullptr, nullptr, 0, nullptr, nullptr) != 1) return {};
    return bytesOf(b.get());
}

QByteArray publicPem(EVP_PKEY* k) {
    Bio b(BIO_new(BIO_s_mem()));
    if (!b || PEM_write_bio_PUBKEY(b.get(), k) != 1) return {};
    return bytesOf(b.get());
}

// write may take only part of the bytes, so the loop goes on from where it stopped and repeats a
// call interrupted by a signal. The fsync puts the contents on disk before placePrivate gives the
// file its final name, so that name does not come to stand for a half-written key.
bool writeAllFd(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return ::fsync(fd) == 0;
}

// Writes the new private key under its final name only if no key is there yet: two stations
// starting together on one account end up with the same key, never with one replacing the other.
// The file is 0600 from its creation, so the key is never readable by others, not even briefly.
bool placePrivate(const QString& path, const QByteArray& pem) {
    // The temporary file lies in the same folder because a hard link can't cross file systems.
    // mkstemp replaces the six X's in the array itself, so tmpl then holds the real name.
    QByteArray tmpl = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(tmpl.data());  // mode 0600
    if (fd < 0) return false;
    const bool written = writeAllFd(fd, pem);
    ::close(fd);
    bool placed = false;
    // link never overwrites: if the name is taken it fails with EEXIST, which counts as placed
    // because a key is there. Using rename here would replace the other station's key. Removing
    // the temporary name afterwards leaves the linked file in place.
    if (written) placed = ::link(tmpl.constData(), QFile::encodeName(path).constData()) == 0 || errno == EEXIST;
    ::unlink(tmpl.constData());
    return placed;
}

void ensurePrivateFolder() {
    // Making the Trusted folder makes its parents too, so the key folder exists by the time its
    // permissions are narrowed to the owner.
    QDir().mkpath(trustedFolder());
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
}  // namespace

QString folder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/BRK/BRK Kestova/Signature Keys");
}
QString privateKeyPath() { return folder() + QStringLiteral("/station-private.pem"); }
QString publicKeyPath() { return folder() + QStringLiteral("/station-public.pem"); }
QString trustedFolder() { return folder() + QStringLiteral("/Trusted"); }

std::optional<Signer> Signer::load() {
    ensurePrivateFolder();
    const QString path = privateKeyPath();
    // This test only spares making a key for nothing; if two stations both pass it, the link in
    // placePrivate decides whose key stays.
    if (!QFile::exists(path)) {
        Key fresh = own(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
        const QByteArray pem = fresh ? privatePem(fresh.get()) : QByteArray();
        if (pem.isEmpty() || !placePrivate(path, pem)) return std::nullopt;
    }
    // A damaged key file is left as it is: replacing it would silently give the station a new
    // identity that no other station trusts.
    Key k = readPrivate(path);
    // The key in use is the one read from the file, not the fresh one, since another station's key
    // may have been placed first.
    if (!k) return std::nullopt;
    const auto perms = QFile::permissions(path);
    // Narrows a file that arrived with wider permissions, for example one copied in as 0644, which
    // becomes 0600.
    if (perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther))
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    Signer s;
    s.m_key = k;
    s.m_public = rawPublic(k.get());
    if (s.m_public.isEmpty()) return std::nullopt;
    const QByteArray pub = publicPem(k.get());
    // A missing or unreadable public file reads as empty and so differs, and is written anew; an
    // equal one is left alone. A failed write does not stop the load, as signing needs only the
    // private key. Without commit, QSaveFile leaves the old file as it was.
    if (readSmall(publicKeyPath()).value_or(QByteArray()) != pub) {
        QSaveFile f(publicKeyPath());
        if (f.open(QIODevice::WriteOnly) && f.write(pub) == pub.size()) f.commit();
    }
    return s;
}

std::optional<QByteArray> Signer::sign(const QByteArray& message) const {
    auto* k = static_cast<EVP_PKEY*>(m_key.get());
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest argument is null because Ed25519 does its own hashing; it also takes the message
    // in a single EVP_DigestSign call, not in pieces.
    if (!k || !md || EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, k) != 1) return std::nullopt;
    QByteArray sig(signatureLength, '\0');
    size_t len = size_t(sig.size());
    if (EVP_DigestSign(md.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size())) != 1 ||
        len != signatureLength)
        return std::nullopt;
    return sig;
}

QList<QByteArray> trustedKeys() {
    QList<QByteArray> keys;
    // The station's own key comes first if it has one; nothing is created here when the file is
    // missing.
    if (Key k = readPrivate(privateKeyPath())) keys.append(rawPublic(k.get()));
    const QDir dir(trustedFolder());
    for (const QString& name : dir.entryList({QStringLiteral("*.pem")}, QDir::Files | QDir::Readable, QDir::Name)) {
        const auto pem = readSmall(dir.filePath(name));
        if (!pem) continue;
        Bio b = memoryOf(*pem);
        Key k = own(PEM_read_bio_PUBKEY(b.get(), nullptr, nullptr, nullptr));
        const QByteArray raw = rawPublic(k.get());
        // A file that holds no Ed25519 public key gives empty bytes and is skipped, and a key
        // stored under two names, or equal to the station's own, is listed once.
        if (!raw.isEmpty() && !keys.contains(raw)) keys.append(raw);
    }
    // The station's own key was appended unchecked, so an empty entry from a failed conversion is
    // taken out here.
    keys.removeAll(QByteArray());
    ERR_clear_error();  // files that held no key leave nothing for the library's next user
    return keys;
}

bool verify(const QByteArray& rawPublicKey, const QByteArray& message, const QByteArray& signature) {
    // Wrong lengths are turned away before OpenSSL sees them, so a malformed key or signature is
    // simply a failed check.
    if (rawPublicKey.size() != publicKeyLength || signature.size() != signatureLength) return false;
    Key k = own(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                            reinterpret_cast<const unsigned char*>(rawPublicKey.constData()),
                                            size_t(rawPublicKey.size())));
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Only a result of 1 means a match; a mismatch gives 0 and an error may give a negative
    // number, which would count as true without the comparison.
    const bool good = k && md && EVP_DigestVerifyInit(md.get(), nullptr, nullptr, nullptr, k.get()) == 1 &&
                      EVP_DigestVerify(md.get(), reinterpret_cast<const unsigned char*>(signature.constData()), size_t(signature.size()),
                                       reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size())) == 1;
    if (!good) ERR_clear_error();
    return good;
}
}  // namespace stationkey
