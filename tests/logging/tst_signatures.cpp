/*
 * Drives the viewer through signing a finished log and verifying its signatures, judging results
 * by the last message box, the signature grid and the lines of the signature file. The usual path
 * is to make a finished log, open it, sign it or change something on disk, reload the signatures,
 * then select a row and verify it. Two failures are kept apart: an authentic record whose data
 * file has changed, and a record that is itself not authentic. Later tests change which keys count
 * by redirecting XDG_CONFIG_HOME or copying a public key into the trusted folder. The steps of a
 * test share the viewer, the services and the pending comment, so their order matters.
 */
#include "ViewerFixture.h"

#include "logging/logFileIo.h"
#include "logging/logFormats.h"
#include "logging/signatureChain.h"
#include "logging/signatureFile.h"
#include "platform/files/Settings.h"
#include "platform/crypto/StationKey.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QTableWidget>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {
// Both texts are compared whole. Other failures open with the same first sentence as the altered
// text, so a test that expects one of those must also rule this text out.
const QString confirmed = QStringLiteral("Digital signature of file confirmed!");
const QString altered = QStringLiteral("Digital signature of file failed!\r\nFile has been altered since signature was stamped.");

// Counting lines before and after an action shows whether a record was appended. The header counts
// too, so a file holding one record gives two lines.
QStringList lines(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return logfmt::splitLines(f.readAll());
}
// The mask keeps the permission, set-id and sticky bits and drops the file type. A failed stat
// gives -1, which no real mode can equal.
int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
// Ends each line with CR LF, the last one included, and truncates first so that a shorter list
// leaves no old records behind it.
void writeLines(const QString& path, const QStringList& l) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write((l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
}
}  // namespace

class SignatureTest : public ViewerTest {
protected:
    // Takes a zero-based grid row. Clearing first drops the selection of an earlier call; the
    // outcome is not returned but has to be read from lastBox().
    void verifyRow(int row) {
        viewer->signatureGrid()->clearSelection();
        viewer->signatureGrid()->selectRow(row);
        viewer->verifySignature();
    }
};

// Checks one new record as grid cells, through the fixture's verify() and through the viewer, then
// changes the data file and expects the same rows to fail.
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
    // The tool prints the hash, blanks and the file name, so the first field is the hash. It is
    // lower case while the grid holds upper case, hence toUpper() below.
    const QString sha = run(QStringLiteral("sha256sum"), {file}).section(QLatin1Char(' '), 0, 0);
    ASSERT_EQ(sha.size(), 64);
    EXPECT_EQ(g->item(1, 4)->text(), sha.toUpper());
    EXPECT_TRUE(g->isColumnHidden(4));

    // The independent reader opens the whole chain, the new record included.
    const QJsonObject v = verify(file, sif);
    const QJsonArray records = v[QStringLiteral("records")].toArray();
    // With an empty array the loop below would pass without having checked anything.
    ASSERT_FALSE(records.isEmpty()) << QJsonDocument(v).toJson().toStdString();
    for (const auto& r : records) EXPECT_TRUE(r.toObject()[QStringLiteral("ok")].toBool());
    const QString text = records.last().toObject()[QStringLiteral("text")].toString();
    // Only the end of the text is compared, because what precedes the name varies from run to run.
    EXPECT_TRUE(text.endsWith(QStringLiteral(",Ann Smith,File Signed,QA ok,") + sha.toUpper())) << text.toStdString();

    verifyRow(1);
    EXPECT_EQ(lastBox(), confirmed);

    // One byte flipped in place by dd: every record now fails as altered.
    const qint64 at = QFileInfo(file).size() / 2;
    // conv=notrunc makes dd overwrite a single byte and keep the rest; without it the file would
    // be cut off after that byte. For a size of 1001 the offset is 500.
    QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"),
                                             QStringLiteral("printf 'Z' | dd of='%1' bs=1 seek=%2 conv=notrunc 2>/dev/null").arg(file).arg(at)});
    // Had the middle byte already been a Z, the contents would be unchanged and the checks below
    // would mean nothing.
    ASSERT_NE(run(QStringLiteral("sha256sum"), {file}).section(QLatin1Char(' '), 0, 0), sha);
    verifyRow(0);
    EXPECT_EQ(lastBox(), altered);
    verifyRow(1);
    EXPECT_EQ(lastBox(), altered);
}

// A comma separates the fields of a record's text, and CR and LF end lines, so a comment holding
// one of them could not be read back as a single field. All three get the same message.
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
    // The number of boxes is compared because lastBox() would still show the refusal from the loop
    // above.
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

// The refused attempt must leave no record: the stop record and the one accepted signature make
// two rows, where a leftover would make three. Nothing reloads the grid explicitly after the stop,
// so signing has to bring both rows in.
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
    // A second finished log supplies a genuine record that belongs to a different file; index 1 of
    // its lines is the first record after the header.
    const QString other = finishedLog(QStringLiteral("Line B"), 3);
    const QString file = finishedLog();
    open(file);
    viewer->signDataFile();
    viewer->signDataFile();
    const QString sif = logfmt::signaturePath(file);
    // The untouched lines are kept in memory and each case is built from them, so the changes of
    // one case do not carry over into the next.
    const QStringList good = lines(sif);
    ASSERT_EQ(good.size(), 4);  // header, stop, two signatures

    // A record forged without the chain data: enciphered by the same pass phrase but signed by nobody.
    Cipher& c = services->cipherObject;
    c.setPassPhrase(settings::passPhrase());
    // The forged records carry the true hash of the data file, so their refusal cannot be put down
    // to a hash mismatch.
    const QString sha = sigfile::fileHash(file);
    const QString forgedText = QStringLiteral("1/1/2024,9:00:00,Mallory,File Signed,QA ok,") + sha;
    const QString forged = QString::fromLatin1(c.encrypt(forgedText.toLatin1())->toHex().toUpper());
    // Sealed with this station's own key and linked to the signature of the last good record. The
    // file name is the one thing that does not fit, which shows that the name is bound into the
    // seal.
    const QString forgedChained =
        *sigchain::seal(c, *stationkey::Signer::load(), forgedText, QStringLiteral("elsewhere.csv"), sigchain::signatureOf(good[3]));

    // The row number is one-based and equals the record's index in content, since index 0 is the
    // header. With the middle record deleted, row 2 is the second signature, whose predecessor is
    // gone. The edited case swaps the character at index 40 for A, or for B if it was A, so the
    // line keeps its length but does change.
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
        // Loading must succeed even for a damaged chain; the refusal is expected only when the row
        // is verified.
        ASSERT_TRUE(viewer->loadSigFile()) << k.what;
        verifyRow(k.row - 1);
        EXPECT_TRUE(lastBox().startsWith(QStringLiteral("Digital signature of file failed!"))) << k.what;
        EXPECT_NE(lastBox(), altered) << k.what;
        EXPECT_TRUE(lastBox().contains(QStringLiteral("not authentic"))) << k.what;
    }
    // The untouched chain confirms every row.
    writeLines(sif, good);
    // Confirming the original lines in the same viewer shows that the refusals came from the
    // contents and not from state left behind by the loop.
    ASSERT_TRUE(viewer->loadSigFile());
    for (int r = 0; r < 3; ++r) {
        verifyRow(r);
        EXPECT_EQ(lastBox(), confirmed) << r;
    }
}

TEST_F(SignatureTest, MessagesWithoutSecurityFileOrSelection) {
    const QString file = finishedLog();
    // Nothing has been opened yet, which gives a different message from an opened file with no row
    // selected, tested further down.
    viewer->verifySignature();
    EXPECT_TRUE(lastBox().startsWith(QStringLiteral("No signature to verify!")));
    viewer->signDataFile();
    EXPECT_EQ(lastBox(), QStringLiteral("Data file has not been opened!\r\nUse the open file icon to load a data file."));
    open(file);
    viewer->signatureGrid()->clearSelection();
    viewer->verifySignature();
    EXPECT_EQ(lastBox(), QStringLiteral("Please select a signature to validate!"));
    // Signing and verifying give the same text here, so the box title is what tells the two apart.
    services->security->Enable21Cfr = false;
    viewer->signDataFile();
    EXPECT_EQ(lastBox(), QStringLiteral("System security not enabled!"));
    EXPECT_EQ(boxes.last().title, QStringLiteral("Sign File"));
    viewer->verifySignature();
    EXPECT_EQ(boxes.last().title, QStringLiteral("Verify Signature"));

    // No signature file beside the data file: refused, viewer emptied.
    services->security->Enable21Cfr = true;
    QFile::remove(logfmt::signaturePath(file));
    // The data grid is filled again first, so that the failing loadSigFile() has a file name and
    // rows to clear.
    services->fileIo->currentHistFileName = file;
    ASSERT_TRUE(viewer->loadHistGrid());
    EXPECT_FALSE(viewer->loadSigFile());
    EXPECT_TRUE(lastBox().startsWith(QStringLiteral("Error Number 53. - Error loading signature file!")));
    EXPECT_TRUE(services->fileIo->currentHistFileName.isEmpty());
    EXPECT_EQ(viewer->dataModel().rowCount(), 0);
}

namespace {
// Runs the independent forger; see forge_signatures.py for the modes.
bool forge(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(KESTOVA_SOURCE_DIR "/tests/logging/forge_signatures.py")} + args);
    p.waitForFinished(60000);
    // A crash and a non-zero exit code both count as failure, so a script that broke off is not
    // taken for a finished forgery.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
// Replaces each occurrence of the bytes. The file is closed and reopened with truncation, so the
// result is right even if the new text has a different length.
void replaceInFile(const QString& path, const QByteArray& from, const QByteArray& to) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QByteArray b = f.readAll();
    f.close();
    b.replace(from, to);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(b);
}
}  // namespace

// A forger with the format, the public pass phrase and a key of their own, but not this
// station's private key: every forged record is refused, and no forged name reaches the grid.
TEST_F(SignatureTest, ForgeriesWithoutTheStationsKeyAreRefused) {
    const QString keyOut = services->fileIo->defaultFilePath + QStringLiteral("/forger.pem");
    const struct {
        const char* mode;
        bool changeData;  // the forger also changed a value and re-sealed the chain
    } cases[] = {{"old-chain", true}, {"old-append", false}, {"key-append", false}, {"key-chain", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const QString file = finishedLog();
        open(file);
        // The value changes before the script runs, so the script sees the new contents when it
        // seals its records.
        if (c.changeData) replaceInFile(file, "12.5", "99.5");
        ASSERT_TRUE(forge({QString::fromLatin1(c.mode), file, logfmt::signaturePath(file), settings::passPhrase(),
                           QStringLiteral("Mallory Nobody"), keyOut}));
        ASSERT_TRUE(viewer->loadSigFile());
        // The forged record is the last row: with two rows its index is 1. An empty grid would
        // give -1, which the next check catches.
        const int forged = viewer->signatureGrid()->rowCount() - 1;
        ASSERT_GE(forged, 0);
        for (int r = 0; r <= forged; ++r) {
            for (int col = 0; col < 5; ++col) {
                // item() returns null for a cell that was never filled, and such a cell cannot
                // show the name.
                if (QTableWidgetItem* it = viewer->signatureGrid()->item(r, col)) {
                    EXPECT_NE(it->text(), QStringLiteral("Mallory Nobody"));
                }
            }
        }
        verifyRow(forged);
        EXPECT_TRUE(lastBox().startsWith(QStringLiteral("Digital signature of file failed!"))) << lastBox().toStdString();
        EXPECT_TRUE(lastBox().contains(QStringLiteral("not authentic"))) << lastBox().toStdString();
    }
    // The forger's chain is well made: trusting the forger's key is all it would take.
    const QString trusted = stationkey::trustedFolder() + QStringLiteral("/forger.pem");
    // The file of the last case, key-chain, is still the current one, so reloading its signatures
    // is enough to judge them again with the key in place.
    ASSERT_TRUE(QFile::copy(keyOut, trusted));
    ASSERT_TRUE(viewer->loadSigFile());
    verifyRow(viewer->signatureGrid()->rowCount() - 1);
    EXPECT_EQ(lastBox(), confirmed);
    EXPECT_EQ(viewer->signatureGrid()->item(viewer->signatureGrid()->rowCount() - 1, 1)->text(), QStringLiteral("Mallory Nobody"));
    QFile::remove(trusted);
}

// Station B verifies what station A signed once B's administrator placed A's public key in
// B's trusted folder, and not before; neither station can sign in the other's name.
TEST_F(SignatureTest, AFileSignedAtOneStationVerifiesAtAnotherThatTrustsIt) {
    // The key paths follow this variable, so changing it turns the same process into another
    // station. The old value is kept for the return to A.
    const QByteArray homeA = qgetenv("XDG_CONFIG_HOME");
    const QString file = finishedLog();
    open(file);
    viewer->signDataFile();
    ASSERT_EQ(viewer->signatureGrid()->rowCount(), 2);
    const QString publicA = stationkey::publicKeyPath();
    ASSERT_TRUE(QFile::exists(publicA));
    // The private key must lie outside the data folder, and both it and its folder must be open to
    // their owner alone.
    EXPECT_FALSE(stationkey::privateKeyPath().startsWith(services->fileIo->defaultFilePath));
    EXPECT_EQ(modeOf(stationkey::privateKeyPath()), 0600);
    EXPECT_EQ(modeOf(stationkey::folder()), 0700);

    // The temporary folder is deleted when this object goes out of scope, so it has to outlive the
    // steps that run as station B.
    QTemporaryDir homeB;
    qputenv("XDG_CONFIG_HOME", homeB.path().toLocal8Bit());
    // Shows that the path is worked out again after the variable changes; a remembered path would
    // leave the test running as station A.
    ASSERT_NE(stationkey::publicKeyPath(), publicA);
    ASSERT_TRUE(viewer->loadSigFile());
    for (int r = 0; r < 2; ++r) {
        verifyRow(r);
        EXPECT_TRUE(lastBox().contains(QStringLiteral("signed by a station this station does not trust"))) << lastBox().toStdString();
    }
    // B signs with its own key: B's record counts at B.
    viewer->signDataFile();
    ASSERT_TRUE(stationkey::Signer::load());
    // QFile::copy does not create folders, so the trusted folder must exist before the key is
    // copied.
    QDir().mkpath(stationkey::trustedFolder());
    ASSERT_TRUE(QFile::copy(publicA, stationkey::trustedFolder() + QStringLiteral("/stationA.pem")));
    ASSERT_TRUE(viewer->loadSigFile());
    ASSERT_EQ(viewer->signatureGrid()->rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        verifyRow(r);
        EXPECT_EQ(lastBox(), confirmed) << r;
    }
    // Taken while the variable still points at B, because the same call gives A's path after the
    // switch back.
    const QString publicB = stationkey::publicKeyPath();

    // Back at A, which does not trust B: A's records still confirm, B's does not.
    qputenv("XDG_CONFIG_HOME", homeA);
    ASSERT_TRUE(viewer->loadSigFile());
    // Rows follow the order of signing: 0 and 1 were made at A, 2 at B.
    verifyRow(1);
    EXPECT_EQ(lastBox(), confirmed);
    verifyRow(2);
    EXPECT_TRUE(lastBox().contains(QStringLiteral("signed by a station this station does not trust")));
    EXPECT_NE(publicB, publicA);
}

TEST_F(SignatureTest, ARunningLogOpenedThroughALinkIsNotSigned) {
    device(2, QStringLiteral("Oven 3"));
    tag(2, 0, QStringLiteral("PV1"), 12.5);
    log().autoAssignDeviceFileName(2);
    const QString file = log().deviceLogFileName[2];
    ASSERT_TRUE(log().startDeviceLogging(2, QStringLiteral("Ann Smith")));
    const QString linkDir = services->fileIo->defaultFilePath + QStringLiteral("/linked");
    // The link gives the running log a second path with different text, so comparing path strings
    // alone would not recognise it as the file being written.
    ASSERT_TRUE(QFile::link(QFileInfo(file).absolutePath(), linkDir));
    const QString viaLink = linkDir + QLatin1Char('/') + QFileInfo(file).fileName();
    open(viaLink);
    const int before = lines(logfmt::signaturePath(file)).size();
    viewer->signDataFile();
    EXPECT_EQ(lastBox(), QStringLiteral("Files can only be signed when completed.\r\nThe data logger is still writing to the selected file."));
    EXPECT_EQ(lines(logfmt::signaturePath(file)).size(), before);
    ASSERT_TRUE(log().stopDeviceLogging(2, QStringLiteral("Ann Smith")));
}

TEST_F(SignatureTest, ADataFileThatWouldBeItsOwnSignatureFileIsRefused) {
    device(2, QStringLiteral("Oven 3"));
    tag(2, 0, QStringLiteral("PV1"), 12.5);
    const QString self = logFolder + QStringLiteral("Self.sif");
    log().deviceLogFileName[2] = self;
    // Cleared so that the count below covers only the alarm raised by this start attempt.
    alarms.clear();
    EXPECT_FALSE(log().startDeviceLogging(2, QStringLiteral("Ann Smith")));
    EXPECT_FALSE(QFile::exists(self));
    ASSERT_EQ(alarms.size(), 1);
    EXPECT_TRUE(alarms[0].message.startsWith(QStringLiteral("Error - 52- Bad file name or number. Error starting log file: ")))
        << alarms[0].message.toStdString();

    // A finished log's file copied to such a name can be viewed but not signed into itself.
    const QString file = finishedLog();
    QFile::copy(file, self);
    services->fileIo->currentHistFileName = self;
    ASSERT_TRUE(viewer->loadHistGrid());
    EXPECT_FALSE(viewer->loadSigFile());
    EXPECT_TRUE(lastBox().startsWith(QStringLiteral("Error Number 52. - Error loading signature file!"))) << lastBox().toStdString();
    // The whole contents are compared, so even a single record appended to the data file would
    // show.
    const QByteArray before = read(self);
    viewer->signDataFile();
    EXPECT_EQ(read(self), before);
}
