#pragma once
// The reference for hashing a file: read() and the same library's SHA-256, sha256sum's work in
// process.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

inline QByteArray plainSha256(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return {};
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    EVP_DigestInit_ex(md, EVP_sha256(), nullptr);
    static char buf[1 << 16];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) EVP_DigestUpdate(md, buf, size_t(n));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(md, digest, &len);
    EVP_MD_CTX_free(md);
    ::close(fd);
    return QByteArray(reinterpret_cast<const char*>(digest), int(len));
}
