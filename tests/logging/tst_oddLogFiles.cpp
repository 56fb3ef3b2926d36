// The viewer's files with something other than a plain file at their names: the signature file
// and the data file each refused with their own message, never waited on; and the signature
// file's cap, which admits every file signing can write.
#include "ViewerFixture.h"

#include "logging/fileSearch.h"
#include "logging/logFileIo.h"
#include "logging/logFormats.h"
#include "logging/signatureFile.h"
#include "platform/crypto/Cipher.h"
#include "platform/files/Settings.h"
#include "support/DamagedFile.h"

#include <QFileInfo>
#include <QTableWidget>

#include <optional>

namespace {
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

using OddLogFileTest = ViewerTest;

TEST_F(OddLogFileTest, ASignatureFileThatIsNoPlainFileOrFarPastItsCapIsRefusedAndTheViewerEmptied) {
    const QString file = finishedLog();
    const QString sif = logfmt::signaturePath(file);
    const QByteArray good = bytesOf(sif);
    for (Damage d : notPlainOrHuge()) {
        SCOPED_TRACE(damageName(d));
        undamage(sif);
        ASSERT_TRUE(makeDamaged(sif, good, d));
        boxes.clear();
        services->fileIo->currentHistFileName = file;
        ASSERT_TRUE(viewer->loadHistGrid());
        {
            std::optional<FifoWatch> watch;
            if (d == Damage::Pipe) watch.emplace(sif);
            EXPECT_FALSE(viewer->loadSigFile());
            if (watch) {
                EXPECT_FALSE(watch->tripped()) << "the viewer waited on the FIFO";
            }
        }
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(lastBox().startsWith(QStringLiteral("Error Number "))) << lastBox().toStdString();
        EXPECT_TRUE(lastBox().contains(QStringLiteral(". - Error loading signature file!\r\nFile is either damaged, altered or does not exist.")));
        EXPECT_TRUE(services->fileIo->currentHistFileName.isEmpty());
        EXPECT_EQ(viewer->dataModel().rowCount(), 0);
        EXPECT_EQ(viewer->signatureGrid()->rowCount(), 0);
    }
    undamage(sif);
}

// The data file itself, and what else reads it (its hash for signing, the search, the last line
// the signature chain goes on from).
TEST_F(OddLogFileTest, ADataFileThatIsNoPlainFileIsRefusedByEveryReaderWithoutWaiting) {
    const QString file = finishedLog();
    const QByteArray good = bytesOf(file);
    for (Damage d : {Damage::Pipe, Damage::Folder, Damage::Device, Damage::Socket}) {
        SCOPED_TRACE(damageName(d));
        undamage(file);
        ASSERT_TRUE(makeDamaged(file, good, d));
        boxes.clear();
        std::optional<FifoWatch> watch;
        if (d == Damage::Pipe) watch.emplace(file);
        services->fileIo->currentHistFileName = file;
        EXPECT_FALSE(viewer->loadHistGrid());
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(lastBox().contains(QStringLiteral(". - Data file is damaged and will not load."))) << lastBox().toStdString();
        EXPECT_EQ(viewer->dataModel().rowCount(), 0);
        EXPECT_FALSE(Cipher::sha256File(file).has_value());
        EXPECT_TRUE(sigfile::fileHash(file).isEmpty());
        EXPECT_FALSE(filesearch::fileContains(file, "Door opened"));
        EXPECT_TRUE(logio::lastLine(file).isEmpty());
        if (watch) {
            EXPECT_FALSE(watch->tripped()) << "a reader waited on the FIFO";
        }
    }
    undamage(file);
}

// A file of exactly the cap is read; one byte more is refused unread.
TEST_F(OddLogFileTest, TheSignatureCapAdmitsItsOwnSizeAndNoMore) {
    const QString file = finishedLog();
    const QString sif = logfmt::signaturePath(file);
    const QByteArray good = bytesOf(sif);
    services->cipherObject.setPassPhrase(settings::passPhrase());
    for (const qint64 extra : {qint64(0), qint64(1)}) {
        SCOPED_TRACE(extra);
        QByteArray big = good;
        // Lines as long as signing can write, then filler to the exact size.
        const QByteArray line = QByteArray(sigfile::kLineChars, 'A') + "\r\n";
        while (big.size() + line.size() <= sigfile::maxBytes()) big += line;
        big += QByteArray(sigfile::maxBytes() - big.size() + extra, 'A');
        ASSERT_EQ(big.size(), sigfile::maxBytes() + extra);
        QFile f(sif);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(big), big.size());
        f.close();
        sigfile::Loaded loaded;
        const auto failure = sigfile::load(services->cipherObject, file, loaded);
        EXPECT_EQ(failure.has_value(), extra > 0);
        if (!failure) {
            EXPECT_GT(loaded.rows.size(), 9000);  // every line past the header, opened or not
        }
    }
}

// Signing never writes what the cap would refuse: not a comment past its length, not a line
// that would take the file past the cap.
TEST_F(OddLogFileTest, SigningRefusesWhatWouldTakeTheFilePastItsCap) {
    const QString file = finishedLog();
    open(file);
    const QString sif = logfmt::signaturePath(file);

    comment = QString(sigfile::kCommentChars + 1, QLatin1Char('c'));
    QByteArray before = bytesOf(sif);
    viewer->signDataFile();
    EXPECT_EQ(lastBox(), QStringLiteral("A signature comment may hold at most 255 characters."));
    EXPECT_EQ(bytesOf(sif), before);
    EXPECT_TRUE(sigfile::sign(services->cipherObject, file, QStringLiteral("Ann Smith"), comment, QDateTime::currentDateTime()).has_value());
    EXPECT_EQ(bytesOf(sif), before);

    // The longest comment allowed signs, and its line stays within the line's bound.
    comment = QString(sigfile::kCommentChars, QLatin1Char('c'));
    viewer->signDataFile();
    ASSERT_EQ(viewer->signatureGrid()->rowCount(), 2) << lastBox().toStdString();
    const QList<QByteArray> written = bytesOf(sif).split('\n');
    ASSERT_GE(written.size(), 2);
    EXPECT_LE(written[written.size() - 2].trimmed().size(), sigfile::kLineChars);

    // A file with less room than a line, whose last record still chains: no further signature,
    // and the file is still read whole.
    QList<QByteArray> records = bytesOf(sif).split('\n');
    records.removeLast();
    const QByteArray last = records.last() + '\n';
    QByteArray content = bytesOf(sif);
    const QByteArray filler = QByteArray(sigfile::kLineChars, 'A') + "\r\n";
    const qint64 room = 100;
    while (content.size() + filler.size() + last.size() + room <= sigfile::maxBytes()) content += filler;
    content += QByteArray(sigfile::maxBytes() - content.size() - last.size() - room - 2, 'A') + "\r\n" + last;
    ASSERT_EQ(content.size(), sigfile::maxBytes() - room);
    QFile f(sif);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(content), content.size());
    f.close();
    before = bytesOf(sif);
    comment = QStringLiteral("QA ok");
    boxes.clear();
    viewer->signDataFile();
    EXPECT_TRUE(lastBox().startsWith(QStringLiteral("Error Number 7. - Digital signature of file failed!"))) << lastBox().toStdString();
    EXPECT_EQ(bytesOf(sif), before);
    sigfile::Loaded loaded;
    EXPECT_FALSE(sigfile::load(services->cipherObject, file, loaded).has_value());
}
