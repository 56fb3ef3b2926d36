/*
 * Makes and checks the stored password texts. Both directions go through derive(), and verify()
 * feeds it the salt and count read from the record, so older records still match after the count
 * for new hashes is raised. An empty result stands for failure throughout.
 */
#include "security/PasswordHash.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace pwhash {
namespace {
QByteArray derive(const QString& password, const QByteArray& salt, int iter) {
    const QByteArray p = password.toUtf8();
    QByteArray out(hashBytes, '\0');
    // OpenSSL returns 1 on success; anything else gives an empty array, which both callers test
    // for.
    if (PKCS5_PBKDF2_HMAC(p.constData(), p.size(), reinterpret_cast<const unsigned char*>(salt.constData()),
                          salt.size(), iter, EVP_sha256(), out.size(),
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        return {};
    return out;
}
}  // namespace

QString make(const QString& password) {
    QByteArray salt(saltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), salt.size()) != 1) return {};
    const QByteArray h = derive(password, salt, iterations);
    if (h.isEmpty()) return {};
    return QStringLiteral("pbkdf2$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(h.toHex()));
}

bool verify(const QString& password, const QString& stored) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2")) return false;
    bool ok = false;
    const int iter = parts[1].toInt(&ok);
    // Bounded so that a damaged record cannot stall the log-on.
    if (!ok || iter < 1 || iter > 10000000) return false;
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray want = QByteArray::fromHex(parts[3].toLatin1());
    // A hash of another length is refused before the costly derivation is run.
    if (salt.isEmpty() || want.size() != hashBytes) return false;
    const QByteArray got = derive(password, salt, iter);
    // The size test comes first because a failed derivation leaves no bytes to compare.
    return got.size() == hashBytes && CRYPTO_memcmp(got.constData(), want.constData(), hashBytes) == 0;
}

bool weakerThanNew(const QString& stored) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    bool ok = false;
    // A malformed text leaves ok false and so is not reported as weaker; a count of 100000 is,
    // being below 600000.
    const int iter = parts.size() == 4 && parts[0] == QLatin1String("pbkdf2") ? parts[1].toInt(&ok) : 0;
    return ok && iter < iterations;
}
}  // namespace pwhash
