#pragma once
// The ways a project file turns up broken: cut in half, random bytes, 200 MB, a folder in its
// place, a name that cannot be opened, a pipe in its place.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

enum class Damage { Half, Random, Huge, Folder, Unreadable, Pipe };

inline std::vector<Damage> allDamages() {
    return {Damage::Half, Damage::Random, Damage::Huge, Damage::Folder, Damage::Unreadable, Damage::Pipe};
}

inline const char* damageName(Damage d) {
    switch (d) {
        case Damage::Half: return "half";
        case Damage::Random: return "random";
        case Damage::Huge: return "200 MB";
        case Damage::Folder: return "a folder";
        case Damage::Unreadable: return "unreadable";
        case Damage::Pipe: return "a pipe";
    }
    return "";
}

// Breaks the file at `path`, which holds a good file of several lines.
inline bool damageFile(const QString& path, Damage d) {
    QFile f(path);
    switch (d) {
        case Damage::Half: {
            if (!f.open(QIODevice::ReadWrite)) return false;
            return f.resize(f.size() / 2);
        }
        case Damage::Random: {
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
            // A fixed seed keeps a run repeatable; the first byte is never a line end, since a
            // file whose first line is blank is a valid empty list to several readers.
            QRandomGenerator gen(20261217);
            QByteArray bytes(4096, '\0');
            for (char& c : bytes) c = char(gen.bounded(256));
            while (bytes[0] == '\r' || bytes[0] == '\n') bytes[0] = char(gen.bounded(256));
            return f.write(bytes) == bytes.size();
        }
        case Damage::Huge:
            // Sparse: 200 MB to any reader, nothing on the disk.
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
            return f.resize(qint64(200) << 20);
        case Damage::Folder:
            return QFile::remove(path) && QDir().mkdir(path);
        case Damage::Unreadable:
            // Root reads a file without read rights, so there a link to itself stands in.
            if (::geteuid() != 0) return QFile::setPermissions(path, QFileDevice::Permissions());
            return QFile::remove(path) && ::symlink(QFile::encodeName(path).constData(), QFile::encodeName(path).constData()) == 0;
        case Damage::Pipe:
            return QFile::remove(path) && ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    }
    return false;
}
