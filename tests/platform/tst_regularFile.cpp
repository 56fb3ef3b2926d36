// The file layers read plain files only: whatever else stands at a name is refused before it is
// opened, and no reader ever waits on it.
#include "platform/crypto/Cipher.h"
#include "platform/files/MappedFile.h"
#include "platform/files/RegularFile.h"
#include "platform/files/TextFile.h"
#include "logging/logFileIo.h"
#include "support/DamagedFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <optional>
#include <unistd.h>

namespace {
enum class Kind { Plain, LinkToPlain, Missing, DanglingLink, Fifo, Folder, Zero, Null, Socket };

struct Case {
    const char* name;
    Kind kind;
    std::optional<Damage> damage;  // how it is made from a plain file, when it is a damage
    bool readable;
    int error;  // errno of a refusal, 0 when any
};

const Case kCases[] = {
    {"a plain file", Kind::Plain, std::nullopt, true, 0},
    {"a link to a plain file", Kind::LinkToPlain, std::nullopt, true, 0},
    {"missing", Kind::Missing, std::nullopt, false, ENOENT},
    {"a link to nothing", Kind::DanglingLink, std::nullopt, false, ENOENT},
    {"a FIFO", Kind::Fifo, Damage::Pipe, false, EINVAL},
    {"a folder", Kind::Folder, Damage::Folder, false, EISDIR},
    {"/dev/zero", Kind::Zero, Damage::Device, false, EINVAL},
    {"/dev/null", Kind::Null, std::nullopt, false, EINVAL},
    {"a socket", Kind::Socket, Damage::Socket, false, EINVAL},
};

const QByteArray kText = "first\r\nsecond\r\n";

QString make(const QTemporaryDir& dir, const Case& c) {
    const QString path = dir.filePath(QStringLiteral("file.cfg"));
    const QString plain = dir.filePath(QStringLiteral("plain.cfg"));
    undamage(path);
    QFile f(plain);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(kText);
    f.close();
    switch (c.kind) {
        case Kind::Plain: QFile::copy(plain, path); break;
        case Kind::LinkToPlain: QFile::link(plain, path); break;
        case Kind::Missing: break;
        case Kind::DanglingLink: QFile::link(dir.filePath(QStringLiteral("nowhere.cfg")), path); break;
        case Kind::Null: QFile::link(QStringLiteral("/dev/null"), path); break;
        default: makeDamaged(path, kText, *c.damage); break;
    }
    return path;
}

// Runs a reader on the case's name, with a FIFO freed (and the reader failed) if it waits.
void readOnce(const QString& path, const Case& c, const std::function<void()>& read) {
    std::optional<FifoWatch> watch;
    if (c.kind == Kind::Fifo) watch.emplace(path);
    read();
    if (watch) {
        EXPECT_FALSE(watch->tripped()) << "the reader waited on the FIFO";
    }
}
}  // namespace

TEST(RegularFile, EachLayerReadsPlainFilesAndRefusesEverythingElseWithoutWaiting) {
    QTemporaryDir dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString path = make(dir, c);

        int fd = -1, error = 0;
        readOnce(path, c, [&] {
            errno = 0;
            fd = regularfile::openFd(path);
            error = errno;
        });
        EXPECT_EQ(fd >= 0, c.readable);
        if (fd >= 0) ::close(fd);
        if (!c.readable && c.error) {
            EXPECT_EQ(error, c.error);
        }
        EXPECT_EQ(regularfile::isRegular(path), c.readable);

        QFile f(path);
        readOnce(path, c, [&] { EXPECT_EQ(regularfile::open(f, path), c.readable); });
        if (c.readable) {
            EXPECT_EQ(f.readAll(), kText);
        } else {
            EXPECT_EQ(f.fileName(), path);  // a refusal can still tell a missing file from one refused
        }
        f.close();

        readOnce(path, c, [&] { EXPECT_EQ(textfile::readAll(path).has_value(), c.readable); });
        readOnce(path, c, [&] {
            const auto l = textfile::readLines(path, 4096);
            EXPECT_EQ(l.has_value(), c.readable);
            if (l) {
                EXPECT_EQ(*l, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
            }
        });
        readOnce(path, c, [&] { EXPECT_EQ(MappedFile::open(path) != nullptr, c.readable); });
        readOnce(path, c, [&] { EXPECT_EQ(Cipher::sha256File(path).has_value(), c.readable); });
        undamage(path);
    }
}

// A capped reader takes a file of exactly its cap and refuses one byte more.
TEST(RegularFile, ACapAdmitsItsOwnSizeAndRefusesOneByteMore) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capped.cfg"));
    for (const qint64 size : {qint64(0), qint64(1), qint64(4095), qint64(4096), qint64(4097), qint64(1) << 20}) {
        SCOPED_TRACE(size);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(f.write(QByteArray(size, 'x')) == size);
        f.close();
        const auto all = textfile::readAll(path, 4096);
        EXPECT_EQ(all.has_value(), size <= 4096);
        if (all) {
            EXPECT_EQ(all->size(), size);
        }
    }
}

namespace {
// Runs a writer on the case's name. One caught waiting on a FIFO for a reader is freed by a
// reader of our own after ten seconds, and fails the test.
template <typename F>
auto writeOnce(const QString& path, F&& write) {
    auto done = std::async(std::launch::async, std::forward<F>(write));
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        ADD_FAILURE() << "the writer waited on the FIFO";
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        auto r = done.get();
        if (fd >= 0) ::close(fd);
        return r;
    }
    return done.get();
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return regularfile::open(f, path) ? f.readAll() : QByteArray();
}
}  // namespace

// The logs are appended to by name (audit trail, alarm log, error log, data and signature files):
// a plain file gets the line, a missing one is made, anything else is refused at once and
// nothing is written into it, whether a FIFO has a reader or not.
TEST(RegularFile, EachWriterAppendsToPlainFilesAndRefusesEverythingElseWithoutWaiting) {
    QTemporaryDir dir;
    for (const Case& c : kCases) {
        for (int writer = 0; writer < 4; ++writer) {
            SCOPED_TRACE(std::string(c.name) + ", writer " + std::to_string(writer));
            const QString path = make(dir, c);
            const bool writable = c.readable || c.kind == Kind::Missing || c.kind == Kind::DanglingLink;
            const QByteArray before = c.readable ? kText : QByteArray();
            // A FIFO is tried with no reader and, every other writer, with one that holds it open.
            int reader = -1;
            if (c.kind == Kind::Fifo && writer % 2 == 1)
                reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            bool ok = false;
            QByteArray expected;
            switch (writer) {
                case 0:
                    ok = writeOnce(path, [&] {
                        const int fd = regularfile::openWriteFd(path, O_APPEND);
                        const int e = errno;
                        if (fd >= 0) {
                            EXPECT_EQ(::write(fd, "x\r\n", 3), 3);
                            ::close(fd);
                        } else if (c.error && c.kind != Kind::DanglingLink && c.kind != Kind::Missing) {
                            EXPECT_EQ(e, c.error);
                        }
                        return fd >= 0;
                    });
                    expected = before + "x\r\n";
                    break;
                case 1:
                    ok = writeOnce(path, [&] { return textfile::appendLine(path, QStringLiteral("third")); });
                    expected = before + "third\r\n";
                    break;
                case 2:
                    ok = writeOnce(path, [&] { return !logio::append(path, "row\r\n").has_value(); });
                    expected = before + "row\r\n";
                    break;
                case 3:
                    ok = writeOnce(path, [&] { return !logio::create(path, "head\r\n").has_value(); });
                    expected = "head\r\n";
                    break;
            }
            EXPECT_EQ(ok, writable);
            if (writable) {
                EXPECT_EQ(contents(path), expected);
            }
            if (reader >= 0) {
                char b[16];
                EXPECT_LE(::read(reader, b, sizeof b), 0) << "nothing went into the FIFO";
                ::close(reader);
            }
            undamage(path);
            QFile::remove(dir.filePath(QStringLiteral("nowhere.cfg")));
        }
    }
}

// A full disk (here a file size limit: the write is cut short, then refused) leaves every log as
// it was: no half line that the next line would run on from.
TEST(RegularFile, AnAppendTheDiskCutsShortIsTakenBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    const QString row = QStringLiteral("12/18/2026,09:41:00,Demo Administrator,Oven 1,Setpoint changed from 20 to 25");
    for (int writer = 0; writer < 2; ++writer) {
        for (const qsizetype room : {qsizetype(0), qsizetype(1), qsizetype(5), qsizetype(row.size() + 1)}) {
            SCOPED_TRACE("writer " + std::to_string(writer) + ", room " + std::to_string(room));
            {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(kText) == kText.size());
            }
            bool ok = true;
            ASSERT_TRUE(withFileSizeLimit(kText.size() + room, [&] {
                ok = writer == 0 ? textfile::appendLine(path, row) : !logio::append(path, row.toLatin1() + "\r\n").has_value();
            }));
            EXPECT_FALSE(ok);
            EXPECT_EQ(contents(path), kText);
            // The next line that fits starts a row of its own.
            EXPECT_TRUE(textfile::appendLine(path, QStringLiteral("next")));
            EXPECT_EQ(contents(path), kText + "next\r\n");
        }
    }
}
