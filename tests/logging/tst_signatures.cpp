#include "ViewerFixture.h"

#include "logging/logFileIo.h"
#include "logging/logFormats.h"
#include "logging/signatureChain.h"
#include "logging/signatureFile.h"
#include "platform/Settings.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QTableWidget>

namespace {
const QString confirmed = QStringLiteral("Digital signature of file confirmed!");
const QString altered = QStringLiteral("Digital signature of file failed!\r\nFile has been altered since signature was stamped.");

QStringList lines(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return logfmt::splitLines(f.readAll());
}
void writeLines(const QString& path, const QStringList& l) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write((l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
}
}  // namespace

class SignatureTest : public ViewerTest {
protected:
    void verifyRow(int row) {
        viewer->signatureGrid()->clearSelection();
        viewer->signatureGrid()->selectRow(row);
        viewer->verifySignature();
    }
};

TEST_F(SignatureTest, SignAppendsOneRecordThatVerifiesAgainstAnIndependentHash) {
    const QString file = finishedLog();
    open(file);
    ASSERT_EQ(viewer->signatureGrid()->rowCount(), 1);  // the logger's stop record
    verifyRow(0);
    EXPECT_EQ(lastBox(), confirmed);

    const QString sif = logfmt::signaturePath(file);
    const int before = lines(sif).size();
    viewer->signDataFile();
    EXPECT_EQ(lines(sif).size(), before + 1);
    ASSERT_EQ(viewer->signatureGrid()->rowCount(), 2);
    QTableWidget* g = viewer->signatureGrid();
    EXPECT_EQ(g->item(1, 1)->text(), QStringLiteral("Ann Smith"));
    EXPECT_EQ(g->item(1, 2)->text(), QStringLiteral("File Signed"));
    EXPECT_EQ(g->item(1, 3)->text(), QStringLiteral("QA ok"));
    const QString sha = run(QStringLiteral("sha256sum"), {file}).section(QLatin1Char(' '), 0, 0);
    ASSERT_EQ(sha.size(), 64);
    EXPECT_EQ(g->item(1, 4)->text(), sha.toUpper());
    EXPECT_TRUE(g->isColumnHidden(4));

    // The independent reader opens the whole chain, the new record included.
    const QJsonObject v = verify(file, sif);
    const QJsonArray records = v[QStringLiteral("records")].toArray();
    ASSERT_FALSE(records.isEmpty()) << QJsonDocument(v).toJson().toStdString();
    for (const auto& r : records) EXPECT_TRUE(r.toObject()[QStringLiteral("ok")].toBool());
    const QString text = records.last().toObject()[QStringLiteral("text")].toString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(",Ann Smith,File Signed,QA ok,") + sha.toUpper())) << text.toStdString();

    verifyRow(1);
    EXPECT_EQ(lastBox(), confirmed);

    // One byte flipped in place by dd: every record now fails as altered.
    const qint64 at = QFileInfo(file).size() / 2;
    QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"),
                                             QStringLiteral("printf 'Z' | dd of='%1' bs=1 seek=%2 conv=notrunc 2>/dev/null").arg(file).arg(at)});
    ASSERT_NE(run(QStringLiteral("sha256sum"), {file}).section(QLatin1Char(' '), 0, 0), sha);
    verifyRow(0);
    EXPECT_EQ(lastBox(), altered);
    verifyRow(1);
    EXPECT_EQ(lastBox(), altered);
}

TEST_F(SignatureTest, CommentsWithSeparatorsAndUnhashableFilesAreRefused) {
    const QString file = finishedLog();
    open(file);
    const QString sif = logfmt::signaturePath(file);
    const int before = lines(sif).size();
    for (const QString& bad : {QStringLiteral("ok, really"), QStringLiteral("two\nlines"), QStringLiteral("cr\rhere")}) {
        comment = bad;
        viewer->signDataFile();
        EXPECT_TRUE(lastBox().contains(QStringLiteral("comma"))) << bad.toStdString();
        EXPECT_EQ(lines(sif).size(), before);
    }
    // Cancel or an empty answer: nothing, no message.
    comment.clear();
    const auto n = boxes.size();
    viewer->signDataFile();
    EXPECT_EQ(boxes.size(), n);

    // The data file gone: refused and reported, nothing appended with an empty hash.
    comment = QStringLiteral("QA ok");
    QFile::rename(file, file + QStringLiteral(".moved"));
    viewer->signDataFile();
    EXPECT_TRUE(lastBox().startsWith(QStringLiteral("Error Number 53. - Digital signature of file failed!"))) << lastBox().toStdString();
    EXPECT_EQ(lines(sif).size(), before);
}

TEST_F(SignatureTest, SigningARunningLogIsRefusedUntilItStops) {
    device(2, QStringLiteral("Oven 3"));
    tag(2, 0, QStringLiteral("PV1"), 12.5);
    log().autoAssignDeviceFileName(2);
    const QString file = log().deviceLogFileName[2];
    ASSERT_TRUE(log().startDeviceLogging(2, QStringLiteral("Ann Smith")));
    services->fileIo->currentHistFileName = file;
    ASSERT_TRUE(viewer->loadHistGrid());
    ASSERT_TRUE(viewer->loadSigFile());
    viewer->signDataFile();
    EXPECT_EQ(lastBox(), QStringLiteral("Files can only be signed when completed.\r\nThe data logger is still writing to the selected file."));
    ASSERT_TRUE(log().stopDeviceLogging(2, QStringLiteral("Ann Smith")));
    viewer->signDataFile();
    EXPECT_EQ(viewer->signatureGrid()->rowCount(), 2);
}

// Tampering with the signature file itself: each case leaves the named grid row unconfirmed,
// whatever its hash says.
TEST_F(SignatureTest, TamperedChainsAreNotConfirmed) {
    const QString other = finishedLog(QStringLiteral("Line B"), 3);
    const QString file = finishedLog();
    open(file);
    viewer->signDataFile();
    viewer->signDataFile();
    const QString sif = logfmt::signaturePath(file);
    const QStringList good = lines(sif);
    ASSERT_EQ(good.size(), 4);  // header, stop, two signatures

    // A record forged without the chain data: sealed by the same key but bound to nothing.
    Cipher& c = services->cipherObject;
    c.setPassPhrase(settings::passPhrase());
    const QString sha = sigfile::fileHash(file);
    const QString forgedText = QStringLiteral("1/1/2024,9:00:00,Mallory,File Signed,QA ok,") + sha;
    const QString forged = QString::fromLatin1(c.encrypt(forgedText.toLatin1())->toHex().toUpper());
    const QString forgedChained = *sigchain::seal(c, forgedText, QStringLiteral("elsewhere.csv"), sigchain::tagOf(good[3]));

    struct Case {
        const char* what;
        QStringList content;
        int row;
    } cases[] = {
        {"copied from another file", {good[0], good[1], good[2], lines(logfmt::signaturePath(other))[1]}, 3},
        {"middle record deleted", {good[0], good[1], good[3]}, 2},
        {"forged without chain data", {good[0], good[1], good[2], good[3], forged}, 4},
        {"forged for another file name", {good[0], good[1], good[2], good[3], forgedChained}, 4},
        {"reordered", {good[0], good[2], good[1], good[3]}, 1},
        {"edited", {good[0], good[1], good[2].left(40) + (good[2][40] == QLatin1Char('A') ? QStringLiteral("B") : QStringLiteral("A")) + good[2].mid(41), good[3]}, 2},
    };
    for (const Case& k : cases) {
        writeLines(sif, k.content);
        ASSERT_TRUE(viewer->loadSigFile()) << k.what;
        verifyRow(k.row - 1);
        EXPECT_TRUE(lastBox().startsWith(QStringLiteral("Digital signature of file failed!"))) << k.what;
        EXPECT_NE(lastBox(), altered) << k.what;
        EXPECT_TRUE(lastBox().contains(QStringLiteral("not authentic"))) << k.what;
    }
    // The untouched chain confirms every row.
    writeLines(sif, good);
    ASSERT_TRUE(viewer->loadSigFile());
    for (int r = 0; r < 3; ++r) {
        verifyRow(r);
        EXPECT_EQ(lastBox(), confirmed) << r;
    }
}

TEST_F(SignatureTest, MessagesWithoutSecurityFileOrSelection) {
    const QString file = finishedLog();
    viewer->verifySignature();
    EXPECT_TRUE(lastBox().startsWith(QStringLiteral("No signature to verify!")));
    viewer->signDataFile();
    EXPECT_EQ(lastBox(), QStringLiteral("Data file has not been opened!\r\nUse the open file icon to load a data file."));
    open(file);
    viewer->signatureGrid()->clearSelection();
    viewer->verifySignature();
    EXPECT_EQ(lastBox(), QStringLiteral("Please select a signature to validate!"));
    services->security->Enable21Cfr = false;
    viewer->signDataFile();
    EXPECT_EQ(lastBox(), QStringLiteral("System security not enabled!"));
    EXPECT_EQ(boxes.last().title, QStringLiteral("Sign File"));
    viewer->verifySignature();
    EXPECT_EQ(boxes.last().title, QStringLiteral("Verify Signature"));

    // No signature file beside the data file: refused, viewer emptied.
    services->security->Enable21Cfr = true;
    QFile::remove(logfmt::signaturePath(file));
    services->fileIo->currentHistFileName = file;
    ASSERT_TRUE(viewer->loadHistGrid());
    EXPECT_FALSE(viewer->loadSigFile());
    EXPECT_TRUE(lastBox().startsWith(QStringLiteral("Error Number 53. - Error loading signature file!")));
    EXPECT_TRUE(services->fileIo->currentHistFileName.isEmpty());
    EXPECT_EQ(viewer->dataModel().rowCount(), 0);
}
