#pragma once
// The station's signing identity: an Ed25519 key pair made at its first use and kept in the
// per-user settings folder, never in a project. The private key file is readable by its owner
// alone; the public key file beside it is what another station's administrator copies into
// that station's trusted-keys folder so it can verify what this station signed.
//
//   <config>/BRK/BRK Kestova/Signature Keys/station-private.pem   PKCS#8, mode 0600
//   <config>/BRK/BRK Kestova/Signature Keys/station-public.pem    SubjectPublicKeyInfo
//   <config>/BRK/BRK Kestova/Signature Keys/Trusted/*.pem         public keys of other stations
//
// <config> is the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config).
#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace stationkey {
constexpr int publicKeyLength = 32;
constexpr int signatureLength = 64;

QString folder();
QString privateKeyPath();
QString publicKeyPath();
QString trustedFolder();

class Signer {
public:
    // The station's own key; made (and its public half written) when there is none yet.
    // nullopt when it can neither be read nor made.
    static std::optional<Signer> load();
    QByteArray publicKey() const { return m_public; }  // raw 32 bytes
    std::optional<QByteArray> sign(const QByteArray& message) const;

private:
    std::shared_ptr<void> m_key;  // EVP_PKEY
    QByteArray m_public;
};

// Raw public keys this station accepts: its own (when it has one) and every Ed25519 public key
// file in the trusted folder. Files that hold no such key are passed over.
QList<QByteArray> trustedKeys();

bool verify(const QByteArray& rawPublicKey, const QByteArray& message, const QByteArray& signature);
}  // namespace stationkey
