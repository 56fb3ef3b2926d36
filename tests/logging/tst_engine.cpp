/*
 * Takes device and system logs through whole runs and compares what lies on disk with the expected
 * bytes, rows and signature records. A start writes the header and a first row, writes add rows,
 * and a stop adds a last row and a signed record with the data file's hash, which the Python
 * reader works out for itself. The failure tests take away the folder, the space or the write
 * access, then look at the alarms and at whether the log still runs. Tests named DISABLED_ are
 * bodies for child processes that other tests start.
 */
#include "LoggingFixture.h"

#include "alarms/AlarmLog.h"
#include "core/fileIoCls.h"
#include "logging/logFormats.h"
#include "logging/signatureChain.h"
#include "security/securityCls.h"
#include "support/DamagedFile.h"

#include <QJsonArray>
#include <QTableWidget>
#include <QTest>

#include <csignal>

namespace {
const QString ann = QStringLiteral("Ann Smith");
}

class EngineTest : public LoggingTest {
protected:
    // "Oven 3" (device 2) with PV1 and SP1 logged.
    void oven() {
        device(2, QStringLiteral("Oven 3"));
        tag(2, 0, QStringLiteral("PV1"), 12.5);
        tag(2, 1, QStringLiteral("SP1"), 30.0);
        // OUT1 is not marked for the device log, so it must appear neither in the header nor in a
        // row.
        tag(2, 2, QStringLiteral("OUT1"), 45.0, false);
    }
    // Builds the line expected at the test's current time. values brings its own closing comma, as
    // in "12.5,30,", because a row has a comma after its last value too.
    QString row(const QString& message, const QString& batch, const QString& lot, const QString& values) const {
        return clockx::dateText(now.date()) + QLatin1Char(',') + clockx::timeText(now.time()) + QLatin1Char(',') + message +
               QLatin1Char(',') + batch + QLatin1Char(',') + lot + QLatin1Char(',') + values + QStringLiteral("\r\n");
    }
};

TEST_F(EngineTest, DeviceLogFilesAreExactAndReadBackIndependently) {
    oven();
    log().deviceLotNum[2] = QStringLiteral("L7");
    log().autoAssignDeviceFileName(2);
    const QString file = log().deviceLogFileName[2];
    EXPECT_EQ(file, logFolder + QStringLiteral("Oven 3_3-7-2024_9H_5M_12S.csv"));
    ASSERT_TRUE(log().startDeviceLogging(2, ann));
    EXPECT_TRUE(log().deviceLogActive[2]);
    EXPECT_EQ(log().deviceCurLogPoints[2], 1);
    // No batch number was set, and the start turned the empty one into a dot, while the lot number
    // L7 was kept.
    EXPECT_EQ(log().deviceBatchNum[2], QStringLiteral("."));
    const QString start = row(QStringLiteral("File started by Ann Smith"), QStringLiteral("."), QStringLiteral("L7"),
                              QStringLiteral("12.5,30,"));
    EXPECT_EQ(QString::fromLatin1(read(file)),
              QStringLiteral("Date,Time,Operator Message,Batch Number,Lot Number,PV1,SP1,\r\n") + start);

    advance(1000);
    // A row takes the live values of the moment it is written: PV1 is 12.5 in the start row and
    // 12.75 from here on.
    services->comms->tag(tagcol::LiveValue, 2 * kTagsPerDevice) = 12.75;
    ASSERT_TRUE(log().writeDeviceFile(2, QStringLiteral("Door opened"), QStringLiteral("."), QStringLiteral(".")));
    advance(1000);
    ASSERT_TRUE(log().stopDeviceLogging(2, ann));
    EXPECT_FALSE(log().deviceLogActive[2]);
    EXPECT_EQ(log().deviceCurLogPoints[2], 0);
    // The stop row has a dot for the lot, although the start row carried L7.
    EXPECT_TRUE(QString::fromLatin1(read(file)).endsWith(
        row(QStringLiteral("File stopped by Ann Smith"), QStringLiteral("."), QStringLiteral("."), QStringLiteral("12.75,30,"))));

    const QJsonObject v = verify(file, logFolder + QStringLiteral("Oven 3_3-7-2024_9H_5M_12S.sif"));
    // Five fixed columns, PV1, SP1 and the empty field after the last comma make eight.
    EXPECT_EQ(v[QStringLiteral("header")].toInt(), 8);
    for (const QJsonValue& w : v[QStringLiteral("widths")].toArray()) EXPECT_EQ(w.toInt(), 8);
    // The start row, the message and the stop row; the header is counted apart.
    EXPECT_EQ(v[QStringLiteral("widths")].toArray().size(), 3);
    const QJsonArray records = v[QStringLiteral("records")].toArray();
    // The first record holds the column names of the signature file and the second the stop. The
    // start leaves no signed record of its own.
    ASSERT_EQ(records.size(), 2);
    EXPECT_TRUE(records[0][QStringLiteral("ok")].toBool());
    EXPECT_EQ(records[0][QStringLiteral("text")].toString(), QStringLiteral("Date,Time,User Full Name,User Action,User Comment,Hash Value"));
    ASSERT_TRUE(records[1][QStringLiteral("ok")].toBool());
    const QStringList stop = records[1][QStringLiteral("text")].toString().split(QLatin1Char(','));
    ASSERT_EQ(stop.size(), 6);
    EXPECT_EQ(stop[2], ann);
    EXPECT_EQ(stop[3], QStringLiteral("File Signed"));
    EXPECT_EQ(stop[4], QStringLiteral("File Stopped"));
    // Compared in lower case, so that the case of the hexadecimal digits does not matter.
    EXPECT_EQ(stop[5].toLower(), v[QStringLiteral("sha256")].toString());
}

// Tag names come raw from tags.tgn and messages from the operator: a bare CR, an LF or a comma
// in one must never split a data file's header or a row for a CSV reader.
TEST_F(EngineTest, LineBreaksAndCommasInNamesAndMessagesKeepEveryRowWhole) {
    device(2, QStringLiteral("Oven 3"));
    tag(2, 0, QStringLiteral("T\rX"), 1.0);
    tag(2, 1, QStringLiteral("L\nF"), 2.0);
    tag(2, 2, QStringLiteral("A,B"), 3.0);
    log().deviceLogFileName[2] = logFolder + QStringLiteral("Breaks.csv");
    ASSERT_TRUE(log().startDeviceLogging(2, ann));
    for (const char* m : {"Door\ropen", "Door\nopen", "Door\r\nopen", "Door,open"}) {
        advance(1000);
        ASSERT_TRUE(log().writeDeviceFile(2, QLatin1String(m), QStringLiteral("B\r1"), QStringLiteral("L\n1")));
    }
    ASSERT_TRUE(log().stopDeviceLogging(2, ann));
    const QByteArray text = read(log().deviceLogFileName[2]);
    // A CR, an LF or a comma in a name becomes one space, so three tags still give three columns.
    EXPECT_TRUE(text.startsWith("Date,Time,Operator Message,Batch Number,Lot Number,T X,L F,A B,\r\n")) << text.left(80).toStdString();
    const QJsonObject v = verify(log().deviceLogFileName[2], logFolder + QStringLiteral("Breaks.sif"));
    // Five fixed columns, three tags and the empty field after the last comma.
    EXPECT_EQ(v[QStringLiteral("header")].toInt(), 9);
    const QJsonArray widths = v[QStringLiteral("widths")].toArray();
    ASSERT_EQ(widths.size(), 6);  // started, four messages, stopped
    for (const QJsonValue& w : widths) EXPECT_EQ(w.toInt(), 9);
    const QJsonArray ops = v[QStringLiteral("operator")].toArray();
    // Entry 0 is the start row, so the messages begin at 1. Only their first four letters are
    // compared, which leaves open what stands in for the break.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(ops[i].toString().left(4), QStringLiteral("Door"));
}

TEST_F(EngineTest, SignatureChainRefusesEditedReorderedAndCopiedRecords) {
    oven();
    log().deviceLogFileName[2] = logFolder + QStringLiteral("Run.csv");
    ASSERT_TRUE(log().startDeviceLogging(2, ann));
    ASSERT_TRUE(log().stopDeviceLogging(2, ann));
    ASSERT_TRUE(log().startDeviceLogging(2, ann));  // a second run: the same names, a new chain
    ASSERT_TRUE(log().stopDeviceLogging(2, ann));
    const QString sif = logFolder + QStringLiteral("Run.sif");
    QList<QByteArray> lines = read(sif).split('\n');
    lines.removeAll(QByteArray());
    // Two lines and not four: the second run began its signature file anew instead of adding to
    // the first.
    ASSERT_EQ(lines.size(), 2);
    // A copy of the whole pair under another data file name does not open.
    QFile::copy(logFolder + QStringLiteral("Run.csv"), logFolder + QStringLiteral("Other.csv"));
    QFile::copy(sif, logFolder + QStringLiteral("Other.sif"));
    // The copies hold the same bytes as the originals, so the refusal can only come from the data
    // file's name, which has to be part of what a record is checked against.
    QJsonObject v = verify(logFolder + QStringLiteral("Other.csv"), logFolder + QStringLiteral("Other.sif"));
    EXPECT_FALSE(v[QStringLiteral("records")].toArray()[0][QStringLiteral("ok")].toBool());

    auto rewrite = [&](const QList<QByteArray>& l) {
        QFile f(sif);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Splitting at LF leaves a CR on a line; trimmed takes it off, so that a line is written
        // back with exactly one CR LF.
        for (const QByteArray& x : l) f.write(x.trimmed() + "\r\n");
    };
    // Runs the Python reader over the signature file as it stands now and gives one flag per
    // record.
    auto oks = [&] {
        QList<bool> out;
        for (const QJsonValue& r : verify(logFolder + QStringLiteral("Run.csv"), sif)[QStringLiteral("records")].toArray())
            out << r[QStringLiteral("ok")].toBool();
        return out;
    };
    EXPECT_EQ(oks(), (QList<bool>{true, true}));
    rewrite({lines[1], lines[0]});  // reordered
    // Neither opens, because a record is bound to its place in the chain: the second cannot come
    // first, nor the first follow it.
    EXPECT_EQ(oks(), (QList<bool>{false, false}));
    QByteArray edited = lines[1].trimmed();
    // The new character differs from the old in either case: an A becomes a B, and another
    // character becomes an A.
    edited[40] = edited[40] == 'A' ? 'B' : 'A';
    rewrite({lines[0], edited});
    // The first record still opens, since a change in a later one does not reach back to it.
    EXPECT_EQ(oks(), (QList<bool>{true, false}));
    // The station's own reader agrees with the independent one.
    services->cipherObject.setPassPhrase(settings::passPhrase());
    const auto opened = sigchain::openAll(services->cipherObject, stationkey::trustedKeys(), {QString::fromLatin1(lines[0].trimmed()), QString::fromLatin1(edited)},
                                          QStringLiteral("Run.csv"));
    EXPECT_TRUE(opened[0].ok);
    EXPECT_FALSE(opened[1].ok);
}

TEST_F(EngineTest, SystemLogRowsFollowSwitchedOnDevicesAndNumbersStayInTheCLocale) {
    // German writes 12.5 as 12,5, and that comma would split the value into two fields.
    QLocale::setDefault(QLocale(QLocale::German));
    device(0, QStringLiteral("A"));
    device(1, QStringLiteral("B"));
    tag(0, 0, QStringLiteral("A.PV"), 12.5, false, true);
    tag(1, 0, QStringLiteral("B.PV"), QStringLiteral("7"), false, true);
    // A tag without a value has to keep its column and leave the field empty.
    tag(1, 1, QStringLiteral("B.SP"), QVariant(), false, true);
    log().deviceBatchNum[128] = QStringLiteral("B12");
    log().deviceLogFileName[128] = logFolder + QStringLiteral("sys.csv");
    ASSERT_TRUE(log().startLogging(ann));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(log().writeMainLogFile(128, QStringLiteral("."), QStringLiteral("."), QStringLiteral(".")));
    ASSERT_TRUE(log().stopLogging(ann));
    // The default locale holds for the whole process, so it is put back for the tests that follow.
    QLocale::setDefault(QLocale::c());
    const QStringList lines = logfmt::splitLines(read(logFolder + QStringLiteral("sys.csv")));
    // The header, the start row, three written rows and the stop row.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("Date,Time,Operator Message,Batch Number,Lot Number,A.PV,B.PV,B.SP,"));
    // After the batch B12 comes a dot for the unset lot, then 12.5, the text 7 and the empty field
    // of B.SP, with the closing comma after it.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(",File started by Ann Smith,B12,.,12.5,7,,")));
    const QJsonObject v = verify(logFolder + QStringLiteral("sys.csv"), logFolder + QStringLiteral("sys.sif"));
    for (const QJsonValue& w : v[QStringLiteral("widths")].toArray()) EXPECT_EQ(w.toInt(), v[QStringLiteral("header")].toInt());
}

TEST_F(EngineTest, NamesAcrossMidnightInOneSecondWithDotsAndForeignSeparators) {
    device(4, QStringLiteral("../x"));
    setNow(QDateTime(QDate(2025, 1, 1), QTime(0, 0, 7)));
    log().autoAssignFileName();
    EXPECT_EQ(log().deviceLogFileName[128], logFolder + QStringLiteral("1-1-2025_0H_0M_7S.csv"));
    ASSERT_TRUE(log().startLogging(ann));
    ASSERT_TRUE(log().stopLogging(ann));
    log().autoAssignFileName();  // the same second as the file just closed
    // The name with 7S already exists on disk, so a number is added instead of writing over the
    // closed file.
    EXPECT_EQ(log().deviceLogFileName[128], logFolder + QStringLiteral("1-1-2025_0H_0M_7S_2.csv"));

    log().autoAssignDeviceFileName(4);
    const QString name = log().deviceLogFileName[4];
    // The slash in the device name becomes an underscore, so "../x" cannot lead out of the log
    // folder.
    EXPECT_EQ(name, logFolder + QStringLiteral(".._x_1-1-2025_0H_0M_7S.csv"));
    ASSERT_TRUE(log().startDeviceLogging(4, ann));
    EXPECT_TRUE(QFileInfo::exists(logFolder + QStringLiteral(".._x_1-1-2025_0H_0M_7S.csv")));

    // Two data files whose names share the part before their first "." keep their own signatures.
    device(5, QStringLiteral("Line.A"));
    device(6, QStringLiteral("Line.B"));
    log().autoAssignDeviceFileName(5);
    log().autoAssignDeviceFileName(6);
    ASSERT_TRUE(log().startDeviceLogging(5, ann));
    ASSERT_TRUE(log().startDeviceLogging(6, ann));
    ASSERT_TRUE(log().stopDeviceLogging(5, ann));
    ASSERT_TRUE(log().stopDeviceLogging(6, ann));
    // Only the last extension is exchanged. Cut at the first dot, both names would end up as
    // Line.sif and the two logs would share one signature file.
    EXPECT_EQ(logfmt::signaturePath(log().deviceLogFileName[5]), logFolder + QStringLiteral("Line.A_1-1-2025_0H_0M_7S.sif"));
    for (int d : {5, 6}) {
        const QJsonObject v = verify(log().deviceLogFileName[d], logfmt::signaturePath(log().deviceLogFileName[d]));
        const QJsonArray r = v[QStringLiteral("records")].toArray();
        ASSERT_EQ(r.size(), 2) << d;
        // Compares the hash in a file's stop record with its own data, which fails if the two
        // logs' records were mixed.
        EXPECT_EQ(r[1][QStringLiteral("text")].toString().section(QLatin1Char(','), 5).toLower(), v[QStringLiteral("sha256")].toString());
    }
    EXPECT_TRUE(alarms.isEmpty());
    EXPECT_EQ(log().dateTimeString(), QStringLiteral("1-1-2025_0-0-7"));
}

TEST_F(EngineTest, RemovedFolderStopsTheLogWithOneAlarmRow) {
    oven();
    const QString folder = dir->path() + QStringLiteral("/Line 2/");
    QDir().mkpath(folder);
    log().deviceLogFileName[2] = folder + QStringLiteral("Run.7.csv");
    ASSERT_TRUE(log().startDeviceLogging(2, ann));
    // Makes a row due at each of the two ticks below, one second apart.
    log().devCurLogInterval[2] = 1;
    QDir(folder).removeRecursively();
    advance(1000);
    log().multiLogTick();
    // The log is already stopped by now, so a further due time must not raise a second alarm.
    advance(1000);
    log().multiLogTick();
    ASSERT_EQ(alarms.size(), 1);
    EXPECT_EQ(alarms[0].device, QStringLiteral("System"));
    EXPECT_EQ(alarms[0].type, QStringLiteral("DataLogging"));
    // The alarm cuts the file name at its first dot, so Run.7.csv appears as Run.
    EXPECT_EQ(alarms[0].message, QStringLiteral("Error - 53- File not found. File Write Error To: Run."));
    EXPECT_FALSE(log().deviceLogActive[2]);
    EXPECT_EQ(log().deviceCurLogPoints[2], 0);
    // The engine must not make the folder again to get its row written.
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(EngineTest, FullDiskStopsTheLogAndLeavesNoHalfRow) {
    oven();
    log().deviceLogFileName[2] = logFolder + QStringLiteral("Full.csv");
    ASSERT_TRUE(log().startDeviceLogging(2, ann));
    const QByteArray before = read(logFolder + QStringLiteral("Full.csv"));
    // A file that can grow by a few bytes only: the row's write is cut short, then refused
    // (EFBIG, as a full disk refuses with ENOSPC).
    const QString full = logFolder + QStringLiteral("OnFull.csv");
    {
        QFile f(full);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
    }
    // The log is running on Full.csv; exchanging the name sends its next row to the file with the
    // limit, which holds the same bytes so far.
    log().deviceLogFileName[2] = full;
    // Starts as true, so the check below also fails if the body under the limit was not run.
    bool wrote = true;
    // Five bytes of the row fit before the limit is reached, so the write breaks off in the middle
    // of a row.
    ASSERT_TRUE(withFileSizeLimit(before.size() + 5, [&] {
        wrote = log().writeDeviceFile(2, QStringLiteral("."), QStringLiteral("."), QStringLiteral("."));
    }));
    EXPECT_FALSE(wrote);
    ASSERT_EQ(alarms.size(), 1);
    EXPECT_EQ(alarms[0].message, QStringLiteral("Error - 61- Disk full. File Write Error To: OnFull."));
    EXPECT_FALSE(log().deviceLogActive[2]);
    EXPECT_EQ(read(full), before) << "the cut row is taken back";
    EXPECT_EQ(read(logFolder + QStringLiteral("Full.csv")), before);

    // A start that cannot create its files stays stopped, with its own alarm row.
    log().deviceLogFileName[2] = dir->path() + QStringLiteral("/gone/Run.csv");
    EXPECT_FALSE(log().startDeviceLogging(2, ann));
    ASSERT_EQ(alarms.size(), 2);
    EXPECT_EQ(alarms[1].message, QStringLiteral("Error - 53- File not found. Error starting log file: Run."));
    EXPECT_FALSE(log().deviceLogActive[2]);
}

TEST_F(EngineTest, IsDataFileOpenAndStartUpSwitch) {
    oven();
    log().deviceLogFileName[2] = logFolder + QStringLiteral("Open.csv");
    ASSERT_TRUE(log().startDeviceLogging(2, ann));
    EXPECT_TRUE(log().isDataFileOpen(logFolder + QStringLiteral("Open.csv")));
    // Names are compared with their case, as open.csv and Open.csv can be two different files.
    EXPECT_FALSE(log().isDataFileOpen(logFolder + QStringLiteral("open.csv")));
    log().logOnStartup = 1;
    log().initLogArray();  // no tag marked for the system log
    // The tags of oven are marked for the device log alone, so the system log would have no
    // columns and its start-up switch is turned off.
    EXPECT_EQ(log().logOnStartup, 0);
    // One marked tag is enough for the switch to stay on.
    tag(0, 0, QStringLiteral("A"), 1.0, false, true);
    log().logOnStartup = 1;
    log().initLogArray();
    EXPECT_EQ(log().logOnStartup, 1);
}

TEST_F(EngineTest, StartUpLogCarriesTheCurrentNameAndAudits) {
    device(0, QStringLiteral("A"));
    tag(0, 0, QStringLiteral("A.PV"), 1.0, false, true);
    securityCls& sec = *services->security;
    sec.Enable21Cfr = true;
    sec.AuditOn = true;
    QDir().mkpath(projectPath(QStringLiteral("Audit")));
    sec.CurUserFullName = QStringLiteral("Kestova System");
    log().logOnStartup = 1;
    log().inititatelogOnStartup();
    ASSERT_TRUE(log().deviceLogActive[128]);
    // The test set no file name, so the start made one from the clock.
    EXPECT_EQ(log().deviceLogFileName[128], logFolder + QStringLiteral("3-7-2024_9H_5M_12S.csv"));
    const QString audit = QString::fromLatin1(read(sec.auditPath()));
    EXPECT_TRUE(audit.contains(QStringLiteral("Data file started. ") + logFolder + QStringLiteral("3-7-2024_9H_5M_12S.csv"))) << audit.toStdString();
    // A start that fails is not audited as done.
    log().stopAllAtExit();
    log().deviceLogPath[128] = QString();
    writeProjectFile(QStringLiteral("plain"), "a file, not a folder");
    // A plain file stands in the path, so the folder below it cannot be made and the start fails.
    log().setDefaultLogFolder(projectPath(QStringLiteral("plain/Log Files/")));
    advance(1000);
    log().inititatelogOnStartup();
    EXPECT_FALSE(log().deviceLogActive[128]);
    // The one line is that of the first start, which succeeded.
    EXPECT_EQ(QString::fromLatin1(read(sec.auditPath())).count(QStringLiteral("Data file started.")), 1);
}

TEST_F(EngineTest, ExitStopsRunningLogsWithTheirStopRecords) {
    oven();
    log().deviceLogFileName[2] = logFolder + QStringLiteral("Exit.csv");
    ASSERT_TRUE(log().startDeviceLogging(2, ann));
    log().stopAllAtExit();
    EXPECT_FALSE(log().deviceLogActive[2]);
    // The stop row names the system and not Ann Smith, who started the log.
    EXPECT_TRUE(QString::fromLatin1(read(logFolder + QStringLiteral("Exit.csv"))).contains(QStringLiteral("File stopped by Kestova System")));
    const QJsonObject v = verify(logFolder + QStringLiteral("Exit.csv"), logFolder + QStringLiteral("Exit.sif"));
    // The column names and the stop record, as after a stop by hand.
    EXPECT_EQ(v[QStringLiteral("records")].toArray().size(), 2);
}

// Run inside a child process by KillMidWriteLeavesWholeRows; does nothing otherwise.
TEST_F(EngineTest, DISABLED_ChildWritesUntilKilled) {
    const QString target = qEnvironmentVariable("KESTOVA_LOG_CHILD");
    // Without the parent's variable there is no file to write to, so the test fails here before it
    // reaches the endless loop.
    ASSERT_FALSE(target.isEmpty());
    oven();
    // Adds 37 tags to the columns. Values such as 1000 / 3 have many digits, which makes the rows
    // long and a kill in the middle of one more likely.
    for (int i = 3; i < 40; ++i) tag(2, i, QStringLiteral("T%1").arg(i), 1000.0 / i);
    log().deviceLogFileName[2] = target;
    ASSERT_TRUE(log().startDeviceLogging(2, ann));
    // Has no way out of its own; the parent ends it with SIGKILL, so no stop row or stop record is
    // written.
    for (;;) log().writeDeviceFile(2, QStringLiteral("."), QStringLiteral("."), QStringLiteral("."));
}

TEST_F(EngineTest, KillMidWriteLeavesWholeRows) {
    const QString file = logFolder + QStringLiteral("Killed.csv");
    QProcess child;
    QProcessEnvironment env = killableChildEnvironment(dir->path() + QStringLiteral("/child-tmp"));
    env.insert(QStringLiteral("KESTOVA_LOG_CHILD"), file);
    child.setProcessEnvironment(env);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=EngineTest.DISABLED_ChildWritesUntilKilled")});
    ASSERT_TRUE(child.waitForStarted());
    // Waits until the child is well into its rows, so that the kill falls among row writes and not
    // in the start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lineCount(file) > 3000; }, 60000));
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(10000);
    const QJsonObject v = verify(file, logfmt::signaturePath(file));
    // A row cut short at the end of the file would lack its line end.
    EXPECT_TRUE(v[QStringLiteral("endsWithCrLf")].toBool());
    const QJsonArray widths = v[QStringLiteral("widths")].toArray();
    EXPECT_GT(widths.size(), 3000);
    // ASSERT stops at the first bad row instead of reporting thousands.
    for (const QJsonValue& w : widths) ASSERT_EQ(w.toInt(), v[QStringLiteral("header")].toInt());
}

namespace {
// True only if the program ran, ended normally and returned 0, so a missing program, a missing
// right and a file system without this flag all count as a refusal.
bool chattr(const QString& flag, const QString& path) {
    QProcess p;
    p.start(QStringLiteral("chattr"), {flag, path});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
}  // namespace

TEST_F(EngineTest, RefusedRowKeepsTheLogRunningWithOneAlarmPerEpisode) {
    oven();
    const QString file = logFolder + QStringLiteral("Locked.csv");
    log().deviceLogFileName[2] = file;
    ASSERT_TRUE(log().startDeviceLogging(2, ann));
    // An immutable file refuses every write, even to the super-user (access error, not a stopping one).
    if (!chattr(QStringLiteral("+i"), file)) GTEST_SKIP() << "no immutable files here";
    const bool first = log().writeDeviceFile(2, QStringLiteral("."), QStringLiteral("."), QStringLiteral("."));
    const bool second = log().writeDeviceFile(2, QStringLiteral("."), QStringLiteral("."), QStringLiteral("."));
    // The flag comes off before the results are checked. A failed ASSERT would leave the test at
    // once, and an immutable file cannot be deleted with the test's folder.
    ASSERT_TRUE(chattr(QStringLiteral("-i"), file));
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    ASSERT_EQ(alarms.size(), 1);
    EXPECT_EQ(alarms[0].message, QStringLiteral("Error - 75- Path/File access error. File Write Error To: Locked."));
    EXPECT_TRUE(log().deviceLogActive[2]);
    // Only the start row counts; the two refused rows were not added.
    EXPECT_EQ(log().deviceCurLogPoints[2], 1);
    // A row that goes through ends the episode, so the next refusal raises an alarm again.
    EXPECT_TRUE(log().writeDeviceFile(2, QStringLiteral("."), QStringLiteral("."), QStringLiteral(".")));
    ASSERT_TRUE(chattr(QStringLiteral("+i"), file));
    EXPECT_FALSE(log().writeDeviceFile(2, QStringLiteral("."), QStringLiteral("."), QStringLiteral(".")));
    ASSERT_TRUE(chattr(QStringLiteral("-i"), file));
    EXPECT_EQ(alarms.size(), 2);  // a new episode
    // The header, the start row and the one row accepted between the two locks.
    EXPECT_EQ(lineCount(file), 3);
}

// Run by FullTmpfsStopsTheLogWithWholeRows inside its own mount namespace on a 64 KiB tmpfs.
TEST_F(EngineTest, DISABLED_FullTmpfsChild) {
    const QString folder = qEnvironmentVariable("KESTOVA_FULL_DIR");
    ASSERT_FALSE(folder.isEmpty());
    oven();
    for (int i = 3; i < 40; ++i) tag(2, i, QStringLiteral("T%1").arg(i), 1000.0 / i);
    log().deviceLogFileName[2] = folder + QStringLiteral("/Full.csv");
    ASSERT_TRUE(log().startDeviceLogging(2, ann));
    // Begins at 1 for the start row, so that it can be compared with the number of rows in the
    // file.
    int rows = 1;
    while (log().writeDeviceFile(2, QStringLiteral("."), QStringLiteral("."), QStringLiteral("."))) ++rows;
    ASSERT_GT(rows, 20);
    ASSERT_EQ(alarms.size(), 1);
    EXPECT_EQ(alarms[0].message, QStringLiteral("Error - 61- Disk full. File Write Error To: Full."));
    EXPECT_FALSE(log().deviceLogActive[2]);
    const QByteArray text = read(folder + QStringLiteral("/Full.csv"));
    EXPECT_TRUE(text.endsWith("\r\n"));
    const logfmt::DataFile f = logfmt::parseDataFile(text);
    // The refused row was not counted, so equal numbers mean that nothing of it stayed in the
    // file.
    EXPECT_EQ(f.rows.size(), rows);
    for (const QStringList& r : f.rows) ASSERT_EQ(r.size(), f.header.size());
}

TEST_F(EngineTest, FullTmpfsStopsTheLogWithWholeRows) {
    QProcess probe;
    // Tries whether this user may open a namespace with its own mounts. If the program is missing
    // or refused, the test is skipped instead of failed.
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")});
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0) GTEST_SKIP() << "no mount namespaces here";
    const QString mountPoint = dir->path() + QStringLiteral("/small");
    QDir().mkpath(mountPoint);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTOVA_FULL_DIR"), mountPoint);
    env.remove(QStringLiteral("TEST_PREMATURE_EXIT_FILE"));  // the child's run is checked here
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The shell takes the argument after its script as $0, here the path of this test program. The
    // && keeps the child from writing to the ordinary disk if the mount fails, and exec puts the
    // program in the shell's place, so the exit code is that of the test run.
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$KESTOVA_FULL_DIR\" && exec \"$0\" --gtest_also_run_disabled_tests "
                                "--gtest_filter=EngineTest.DISABLED_FullTmpfsChild"),
                 QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // A run whose filter matches no test can end with 0 as well, so the output has to show that
    // one test passed.
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}

TEST_F(EngineTest, WithoutASinkFailuresBecomeRowsOfTheAlarmWindow) {
    oven();
    // Takes out the sink that SetUp put in, so the failure has to find its way to the window.
    log().setAlarmSink({});
    auto* window = new AlarmLog;
    services->alarmLog = window;
    log().deviceLogFileName[2] = dir->path() + QStringLiteral("/gone/Run.csv");
    EXPECT_FALSE(log().startDeviceLogging(2, ann));
    ASSERT_EQ(window->Grid1->rowCount(), 1);
    QStringList cells;
    // Gathers all columns, so the checks do not depend on their order. A cell without an item
    // counts as empty text.
    for (int c = 0; c < window->Grid1->columnCount(); ++c)
        cells << (window->Grid1->item(0, c) ? window->Grid1->item(0, c)->text() : QString());
    EXPECT_TRUE(cells.contains(QStringLiteral("System"))) << cells.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("Error - 53- File not found. Error starting log file: Run.")));
    EXPECT_TRUE(boxes.isEmpty());
    // The station holds a plain pointer to the window, so it is cleared before the window is
    // deleted.
    services->alarmLog = nullptr;
    delete window;
}
