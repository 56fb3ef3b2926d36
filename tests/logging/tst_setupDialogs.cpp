/*
 * Drives the logging setup dialogs, the operator message window and the log overview through their
 * own widgets, then checks the option files, the shared logging and tag state, and the message
 * boxes. The usual path is to set up devices and tags, open a dialog, click and save, and then let
 * the start-up readers load the files back. Dialogs read the shared state when they are built, so
 * a test sets the devices and logSetupDevNum first. File and folder choices are answered by
 * handlers, except in the last test, which opens the real save dialog.
 */
#include "platform/widgets/Twips.h"
#include "LoggingFixture.h"

#include "comms/ctrlDataCls.h"
#include "core/browseDir.h"
#include "core/fileIoCls.h"
#include "logging/frmDeviceLogSetup.h"
#include "logging/frmLogOv.h"
#include "logging/frmLoggingSetup.h"
#include "logging/frmOpMessage.h"
#include "logging/logFormats.h"
#include "comms/logOptions.h"
#include "platform/widgets/CommonDialog.h"
#include "platform/widgets/Grid.h"
#include "platform/files/TextFile.h"
#include "security/securityCls.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

class SetupTest : public LoggingTest {
protected:
    void SetUp() override {
        LoggingTest::SetUp();
        QDir().mkpath(projectPath(QStringLiteral("Defaults")));
    }
    // The handlers are shared by the whole process and may refer to locals of a finished test, so
    // they are cleared before the next one runs.
    void TearDown() override {
        CommonDialog::setHandler({});
        setBrowseForFolderHandler({});
        LoggingTest::TearDown();
    }
    QByteArray file(const char* sub) { return read(projectPath(QString::fromLatin1(sub))); }
    // Joins into the failure output, so that an unexpected message box can be read there.
    QStringList boxTexts() const {
        QStringList out;
        for (const msg::Request& r : boxes) out << r.text;
        return out;
    }
};

TEST_F(SetupTest, SystemSetupSavesWhatTheStartUpReaderLoads) {
    copyDemoDefaults();
    ctrlDataCls& cd = *services->ctrlData;
    cd.initFiles();
    cd.readCtrlNumFile();
    // The demo files may have marked some tags; clearing them leaves only the two chosen below.
    for (int row = 0; row < kTagRows; ++row) services->comms->tag(tagcol::SystemLog, row) = 0;
    frmLoggingSetup dlg(nullptr);
    ASSERT_GE(dlg.sDataGrid->rowCount(), 6);
    // Grid rows list tags in use, so tagRow turns a grid row into its row in the tag table. Column
    // 0 shows the device counted from 1: with 60 tags per device, tag row 125 gives 125 / 60 + 1 =
    // 3.
    const int first = dlg.tagRow(1), second = dlg.tagRow(dlg.sDataGrid->rowCount() - 1);
    EXPECT_EQ(dlg.sDataGrid->text(dlg.sDataGrid->rowCount() - 1, 0), QString::number(second / kTagsPerDevice + 1));
    EXPECT_EQ(dlg.statusPanel->text(), QStringLiteral("Data Logging Not Active"));
    dlg.saveInterval->setValue(60);
    dlg.SLCheck->click();
    EXPECT_TRUE(dlg.dtCheck->isChecked());
    dlg.dtCheck->click();  // cannot be cleared while the start-up box is checked
    EXPECT_TRUE(dlg.dtCheck->isChecked());
    // The answer has no closing slash; the saved line and the log file name below both show one
    // added.
    setBrowseForFolderHandler([&](const QString&, const QString&) { return dir->path() + QStringLiteral("/Data"); });
    dlg.pathBtn->click();
    dlg.sDataGrid->setCheck(1, 1, 1);
    dlg.sDataGrid->setCheck(dlg.sDataGrid->rowCount() - 1, 1, 1);
    dlg.StartLog->click();  // settings edited and not saved
    EXPECT_EQ(boxes.last().text, QStringLiteral("Data log settings have been edited! Please\r\nsave settings before starting data logging."));
    dlg.saveBtn->click();
    EXPECT_EQ(boxes.last().text, QStringLiteral("System data logging setup has been saved!"));
    EXPECT_FALSE(dlg.settingsEdited());
    EXPECT_EQ(file("Defaults/sysLogOptions.cfg"), "60,1,1," + (dir->path() + QStringLiteral("/Data/")).toLatin1() + "\r\n");

    // What the start-up readers take back.
    services->logging->devCurLogInterval[128] = 0;
    services->logging->autoLog = 0;
    services->comms->tag(tagcol::SystemLog, first) = 0;
    services->ctrlData->readSysLogOptions();
    services->ctrlData->initFiles();
    // The two boxes are the refused start and the save, so the readers themselves raised none.
    EXPECT_TRUE(boxes.size() == 2) << boxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(services->logging->devCurLogInterval[128], 60);
    EXPECT_EQ(services->logging->autoLog, 1);
    EXPECT_EQ(services->logging->logOnStartup, 1);
    EXPECT_EQ(services->comms->tag(tagcol::SystemLog, first).toInt(), 1);
    EXPECT_EQ(services->comms->tag(tagcol::SystemLog, second).toInt(), 1);
    EXPECT_EQ(services->comms->tag(tagcol::SystemLog, dlg.tagRow(0)).toInt(), 0);

    // Start: a date/time name in the chosen folder.
    QDir().mkpath(dir->path() + QStringLiteral("/Data"));
    dlg.batchNum->setText(QStringLiteral("B1"));
    // autoLog is 1 by now, so Start makes up the name itself and no file dialog appears. Its parts
    // have no leading zeros, as in 5M.
    dlg.StartLog->click();
    ASSERT_TRUE(services->logging->deviceLogActive[128]);
    EXPECT_EQ(services->logging->deviceLogFileName[128], dir->path() + QStringLiteral("/Data/3-7-2024_9H_5M_12S.csv"));
    EXPECT_EQ(dlg.statusPanel->text(), QStringLiteral("Logging Active. File is: 3-7-2024_9H_5M_12S.csv"));
    EXPECT_FALSE(dlg.batchNum->isEnabled());
    EXPECT_TRUE(dlg.sDataGrid->isLocked(0, 1));
    dlg.StopLog->click();
    EXPECT_FALSE(services->logging->deviceLogActive[128]);
    EXPECT_EQ(dlg.statusPanel->text(), QStringLiteral("Data Logging Not Active"));
}

// Five devices with 60 tags each give 300 rows, of which Select All checks the first 256, rows 0
// to 255. The limit is tested when saving, before either file is touched, so a refusal leaves both
// as they were.
TEST_F(SetupTest, MoreThan256SystemTagsAreRefusedAndTheFilesStayAsTheyWere) {
    for (int d = 0; d < 5; ++d) {
        device(d, QStringLiteral("D%1").arg(d));
        for (int i = 0; i < kTagsPerDevice; ++i) tag(d, i, QStringLiteral("T%1.%2").arg(d).arg(i), 0.0);
    }
    writeProjectFile(QStringLiteral("Defaults/sysLogOptions.cfg"), "10,0,0,\r\n");
    writeProjectFile(QStringLiteral("Defaults/tags.tgn"), "old\r\n");
    frmLoggingSetup dlg(nullptr);
    ASSERT_EQ(dlg.sDataGrid->rowCount(), 300);
    dlg.selAllBtn->click();
    EXPECT_TRUE(dlg.sDataGrid->isChecked(255, 1));
    EXPECT_FALSE(dlg.sDataGrid->isChecked(256, 1));
    // Setting a check directly is not stopped at the limit, which is how the count gets to 257.
    dlg.sDataGrid->setCheck(256, 1, 1);  // the 257th
    dlg.saveBtn->click();
    EXPECT_EQ(boxes.last().text, QStringLiteral("No more than 256 tag names per file!\r\nPlease de-select some points."));
    EXPECT_EQ(file("Defaults/sysLogOptions.cfg"), "10,0,0,\r\n");
    EXPECT_EQ(file("Defaults/tags.tgn"), "old\r\n");
    // The refusal holds back the files only; the tag in memory is already marked.
    EXPECT_EQ(services->comms->tag(tagcol::SystemLog, 255).toInt(), 1);
    // Exactly 256 is allowed.
    dlg.sDataGrid->setCheck(256, 1, 0);
    dlg.saveBtn->click();
    EXPECT_EQ(boxes.last().text, QStringLiteral("System data logging setup has been saved!"));
    dlg.deselAllBtn->click();
    EXPECT_FALSE(dlg.sDataGrid->isChecked(0, 1));
}

TEST_F(SetupTest, DeviceSetupSwitchesAndOptionsFile) {
    device(5, QStringLiteral("Oven 3"), 0);
    device(6, QStringLiteral("TS"), 8);
    // Only tags that exist get a grid row, so offset 45 is row 3. Checking row 3 below must mark
    // tag 45 of the device and not tag 3.
    for (int off : {0, 1, 2, 45}) tag(5, off, QStringLiteral("R%1").arg(off), 2.0, false);
    services->logging->logOnDigital[9] = 1;  // another device's slot is written back as it stands
    services->logging->deviceLogIntervalSaved[9] = 30;
    services->logging->logSetupDevNum = 5;
    frmDeviceLogSetup dlg(nullptr);
    ASSERT_EQ(dlg.sDataGrid->rowCount(), 4);
    EXPECT_EQ(dlg.sDataGrid->text(3, 2), QStringLiteral("R45"));
    dlg.diLogChk->click();
    // The two switches exclude each other: checking this one clears the digital one clicked just
    // before.
    dlg.profLogChk->click();
    EXPECT_TRUE(dlg.profLogChk->isChecked());
    EXPECT_FALSE(dlg.diLogChk->isChecked());
    dlg.saveInterval->setValue(5);
    dlg.almLogInterval->setValue(2);
    dlg.sDataGrid->setCheck(0, 1, 1);
    dlg.sDataGrid->setCheck(3, 1, 1);
    dlg.saveBtn->click();
    EXPECT_EQ(boxes.last().text, QStringLiteral("Device log setup has been saved!"));
    const QStringList lines = logfmt::splitLines(file("Defaults/devLogOptions.cfg"));
    ASSERT_EQ(lines.size(), 128);
    EXPECT_EQ(lines[5], QStringLiteral("1,0,5,2,"));
    EXPECT_EQ(lines[9], QStringLiteral("0,1,30,0,"));
    EXPECT_EQ(services->logging->logOnProf[5], 0);  // reaches the slot with Done/Close only
    EXPECT_EQ(services->comms->tag(tagcol::DeviceLog, 5 * kTagsPerDevice + 45).toInt(), 1);
    EXPECT_EQ(services->comms->tag(tagcol::DeviceLog, 5 * kTagsPerDevice + 1).toInt(), 0);

    dlg.StartLog->click();  // a switch is checked
    EXPECT_EQ(boxes.last().text, QStringLiteral("Logging can not be manually started when profile\r\nor digital input logging is active."));
    EXPECT_FALSE(services->logging->deviceLogActive[5]);
    dlg.closeBtn->click();
    EXPECT_EQ(services->logging->logOnProf[5], 1);

    // The reader loads what was saved, with the current interval from the saved one.
    services->ctrlData->readDeviceLogOptions();
    EXPECT_EQ(services->logging->devCurLogInterval[5], 5);
    EXPECT_EQ(services->logging->almLogInterval[5], 2);

    services->logging->logSetupDevNum = 6;
    frmDeviceLogSetup ts(nullptr);
    const qsizetype before = boxes.size();
    // This kind of device takes no profile logging: the click is undone and one box explains it.
    ts.profLogChk->click();
    EXPECT_FALSE(ts.profLogChk->isChecked());
    ASSERT_EQ(boxes.size(), before + 1);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Log Options"));

    // A Quillon SV logs on its schedule but has no trigger word.
    device(7, QStringLiteral("SV"), 18);
    services->logging->logSetupDevNum = 7;
    frmDeviceLogSetup sv(nullptr);
    sv.profLogChk->click();
    EXPECT_TRUE(sv.profLogChk->isChecked());
    // A refused click must also leave the other switch alone, although an accepted one would clear
    // it.
    sv.diLogChk->click();
    EXPECT_FALSE(sv.diLogChk->isChecked());
    EXPECT_TRUE(sv.profLogChk->isChecked());
    EXPECT_EQ(boxes.last().title, QStringLiteral("Log Options"));
}

TEST_F(SetupTest, DeviceSetupStartsWithAChosenFileAndWritesOperatorMessages) {
    device(5, QStringLiteral("Oven 3"), 2);
    tag(5, 0, QStringLiteral("PV1"), 2.0, true);
    services->logging->logSetupDevNum = 5;
    frmDeviceLogSetup dlg(nullptr);
    QString proposed;
    // Stands in for the save dialog: it notes the name offered, made of device name, date and
    // time, and answers with another one.
    CommonDialog::setHandler([&](const CommonDialog& d, bool) -> std::optional<QString> {
        proposed = d.fileName;
        return logFolder + QStringLiteral("Chosen.csv");
    });
    dlg.lotNum->setText(QStringLiteral("L7"));
    dlg.StartLog->click();
    EXPECT_EQ(proposed, QStringLiteral("Oven 3_3-7-2024_9-5-12.csv"));
    ASSERT_TRUE(services->logging->deviceLogActive[5]);
    EXPECT_EQ(dlg.statusPanel->text(), QStringLiteral("Logging Active. File is: Chosen.csv"));
    // Typed key by key because the box drops the comma on input; in the data file a comma would
    // start a new column.
    QTest::keyClicks(dlg.opMessToFileTxt, QStringLiteral("Door, opened"));
    EXPECT_EQ(dlg.opMessToFileTxt->text(), QStringLiteral("Door opened"));
    dlg.saveOpBtn->click();
    EXPECT_TRUE(dlg.opMessToFileTxt->text().isEmpty());
    const QStringList rows = logfmt::splitLines(read(logFolder + QStringLiteral("Chosen.csv")));
    // The headings, the row written at the start with the lot number, and the message row, which
    // has dots in the two columns after its text.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[1].endsWith(QStringLiteral(",0,L7,2,")));
    EXPECT_TRUE(rows[2].endsWith(QStringLiteral(",Door opened,.,.,2,")));
    // Set by hand to show that a manual stop also clears the digital switch of the device.
    services->logging->logOnDigital[5] = 1;
    dlg.StopLog->click();
    EXPECT_FALSE(services->logging->deviceLogActive[5]);
    EXPECT_EQ(services->logging->logOnDigital[5], 0);
    // A chosen file that exists is refused.
    dlg.StartLog->click();
    EXPECT_EQ(boxes.last().text, QStringLiteral("File already exists. Please select another filename!"));
    EXPECT_FALSE(services->logging->deviceLogActive[5]);
}

TEST_F(SetupTest, OperatorMessageNeedsTheSystemLogAndRefusesCommas) {
    QMdiArea area;
    // Without a running system log no window is made: the caller gets null and a box says why.
    EXPECT_EQ(frmOpMessage::open(&area), nullptr);
    EXPECT_EQ(boxes.last().text, QStringLiteral("System Data Logging must be active to write\r\noperator messages to file."));
    device(0, QStringLiteral("A"));
    tag(0, 0, QStringLiteral("A.PV"), 3.0, false, true);
    log().deviceLogFileName[128] = logFolder + QStringLiteral("sys.csv");
    ASSERT_TRUE(log().startLogging(QStringLiteral("Ann")));
    frmOpMessage* w = frmOpMessage::open(&area);
    ASSERT_NE(w, nullptr);
    // Sixty-one keys for a box that holds 58 characters: the 59th x, the comma and the y all leave
    // no trace.
    QTest::keyClicks(w->operatorMessageToFile, QString(59, QLatin1Char('x')) + QStringLiteral(",y"));
    EXPECT_EQ(w->operatorMessageToFile->text(), QString(58, QLatin1Char('x')));
    w->OKButton->click();
    const QStringList rows = logfmt::splitLines(read(logFolder + QStringLiteral("sys.csv")));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[2].endsWith(QString(58, QLatin1Char('x')) + QStringLiteral(",.,.,3,")));
}

TEST_F(SetupTest, OverviewShowsRunningLogsAndTheirFolder) {
    device(1, QStringLiteral("Oven"));
    device(4, QStringLiteral("Fridge"));
    tag(4, 0, QStringLiteral("PV"), 1.0);
    frmLogOv ov;
    ASSERT_EQ(ov.logGrid->rowCount(), 2);
    // Grid row 1 is device index 4, shown as 5 because device numbers are displayed from 1.
    EXPECT_EQ(ov.logGrid->text(1, 0), QStringLiteral("5"));
    EXPECT_EQ(ov.Timer1.interval(), 5000);
    log().deviceLogFileName[4] = logFolder + QStringLiteral("F.csv");
    ASSERT_TRUE(log().startDeviceLogging(4, QStringLiteral("Ann")));
    // Starting a log does not change the grid by itself. The timer would refresh it within five
    // seconds; the test calls refresh directly instead of waiting.
    EXPECT_TRUE(ov.logGrid->text(1, 2).isEmpty());
    ov.refresh();
    EXPECT_EQ(ov.logGrid->text(1, 2), QStringLiteral("F.csv"));
    EXPECT_EQ(ov.logGrid->buttonFace(1, 1), QColor(0, 255, 0));
    // The column comes first here, the reverse of text(row, column): 2 is the file name and 1 the
    // row. Row 0 has no running log, so its click below leaves the path empty.
    ov.cellClicked(2, 1);
    EXPECT_EQ(ov.pathLab->text(), QStringLiteral("Directory path for selected file is: ") + logFolder.chopped(1));
    ov.cellClicked(2, 0);
    EXPECT_EQ(ov.pathLab->text(), QStringLiteral("Directory path for selected file is: "));
    log().stopDeviceLogging(4, QStringLiteral("Ann"));
    ov.refresh();
    EXPECT_TRUE(ov.logGrid->text(1, 2).isEmpty());
    EXPECT_NE(ov.logGrid->buttonFace(1, 1), QColor(0, 255, 0));
}

// Fields count up to the first one that cannot be read: "60,x,0,/d/" gives 1 and "2.5,1,0,/d/"
// gives 0, as a fraction is no whole number. An empty folder after the third comma still counts as
// the fourth field, but without that comma there are only three. Text after the fourth field is
// ignored.
TEST(LogOptionsText, ReadersTakeWholeNumbersAndKeepWhatCameBefore) {
    struct Case {
        QByteArray text;
        int fields;
        bool ok;
    };
    const Case cases[] = {
        {"60,1,0,/data/\r\n", 4, true}, {"60,1,0,\r\n", 4, true},  {"60,1,0", 3, false},
        {"60,x,0,/d/", 1, false},       {"2.5,1,0,/d/", 0, false}, {"", 0, false},
        {"60,1,0,/d/,extra", 4, true},  {"\xff,\n", 0, false},
    };
    for (const Case& c : cases) {
        const auto p = logopts::parseSystem(c.text);
        EXPECT_EQ(p.fields, c.fields) << c.text.constData();
        EXPECT_EQ(p.ok, c.ok) << c.text.constData();
    }
    std::array<logopts::DeviceOptions, 128> lines{};
    lines[3] = {1, 0, 10, 5, QStringLiteral("/x/")};
    QByteArray text = logopts::formatDevices(lines);
    auto d = logopts::parseDevices(text);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.lines[3].folder, QStringLiteral("/x/"));
    text.replace("1,0,10,5,/x/", "1,0,ten,5,/x/");
    d = logopts::parseDevices(text);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.linesRead, 3);
}

TEST_F(SetupTest, SystemStartWithAChosenFileRefusesAnExistingOneAndACancelSaysNothing) {
    device(0, QStringLiteral("A"));
    tag(0, 0, QStringLiteral("A.PV"), 1.0, false, true);
    frmLoggingSetup dlg(nullptr);
    dlg.StopLog->click();  // nothing runs: nothing happens
    EXPECT_TRUE(boxes.isEmpty());
    // An empty answer means that the user cancelled. The handler refers to this variable, so each
    // later assignment changes what the next dialog returns.
    std::optional<QString> answer;
    QString offered;
    CommonDialog::setHandler([&](const CommonDialog& d, bool) {
        offered = d.fileName;
        return answer;
    });
    dlg.StartLog->click();
    EXPECT_EQ(offered, QStringLiteral("Default.csv"));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(log().deviceLogActive[128]);
    writeProjectFile(QStringLiteral("Log Files/Taken.csv"), "x");
    answer = logFolder + QStringLiteral("Taken.csv");
    dlg.StartLog->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("File already exists. Please select another filename!"));
    // The refused start must not have emptied or extended the file.
    EXPECT_EQ(read(logFolder + QStringLiteral("Taken.csv")), "x");
    answer = logFolder + QStringLiteral("Fresh.csv");
    dlg.StartLog->click();
    EXPECT_TRUE(log().deviceLogActive[128]);
    // With the log running, the tags and the folder are fixed; both attempts must end in a box.
    dlg.sDataGrid->cellClicked(0, 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Data save status can not be\r\nchanged while logging data!"));
    dlg.pathBtn->click();
    EXPECT_EQ(boxes.last().text, QStringLiteral("Log directory can not be selected while data logging is active."));
}

TEST_F(SetupTest, FailedDeviceSaveIsReportedAndKeepsTheEditedFlag) {
    device(5, QStringLiteral("Oven 3"), 2);
    tag(5, 0, QStringLiteral("PV1"), 2.0, false);
    services->logging->logSetupDevNum = 5;
    frmDeviceLogSetup dlg(nullptr);
    QDir(projectPath(QStringLiteral("Defaults"))).removeRecursively();
    // A plain file now has the folder's name, so no options file can be created under it. Unlike
    // removed permissions, this also stops a test run as root.
    writeProjectFile(QStringLiteral("Defaults"), "a file where the folder should be");
    dlg.saveInterval->setValue(9);
    dlg.saveBtn->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].style & msg::Critical, msg::Critical);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Error occured while saving log setup, Please check disk space and")));
    // After a failed save the changes still count as unsaved.
    EXPECT_TRUE(dlg.settingsEdited());
}

// The log runs when the window opens and has stopped by the time OK is clicked, so the check made
// on opening is not enough. The typed text stays for another try.
TEST_F(SetupTest, OperatorMessageWindowKeepsItsTextWhenTheLogHasStopped) {
    device(0, QStringLiteral("A"));
    tag(0, 0, QStringLiteral("A.PV"), 3.0, false, true);
    log().deviceLogFileName[128] = logFolder + QStringLiteral("sys.csv");
    ASSERT_TRUE(log().startLogging(QStringLiteral("Ann")));
    QMdiArea area;
    frmOpMessage* w = frmOpMessage::open(&area);
    ASSERT_NE(w, nullptr);
    QTest::keyClicks(w->operatorMessageToFile, QStringLiteral("late"));
    log().stopLogging(QStringLiteral("Ann"));
    w->OKButton->click();
    EXPECT_EQ(boxes.last().text, QStringLiteral("Data log must be active before operator events\r\ncan be written to file!"));
    EXPECT_EQ(boxes.last().title, QStringLiteral("Operator Event"));
    EXPECT_EQ(w->operatorMessageToFile->text(), QStringLiteral("late"));
    // Counted after the refused OK, so a message row written in spite of the box would raise the
    // number.
    EXPECT_EQ(lineCount(logFolder + QStringLiteral("sys.csv")), 3);
}

TEST_F(SetupTest, OverviewDeviceButtonNeedsTheFirstScan) {
    device(1, QStringLiteral("Oven"));
    // The flag is cleared by hand to stand for the time before the first scan has finished.
    services->comms->devicesScanComplete = false;
    frmLogOv ov;
    ov.devicePressed(0);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Device Scan"));
    ov.show();
    ov.resize(50, 50);
    // The window takes its fixed size back after the resize. The size is given in twips: at 15 to
    // the pixel it would be 476 by 231.
    EXPECT_EQ(ov.size(), QSize(twips::toPx(7140), twips::toPx(3465)));
}

// A fresh account has no data folder yet: Start Log's real save dialog opens in it all the same,
// not wherever an earlier dialog was left, for a device log and for the system log.
TEST_F(SetupTest, StartLogOpensTheSaveDialogInTheDataFolderOfAFreshAccount) {
    copyDemoDefaults();
    ctrlDataCls& cd = *services->ctrlData;
    cd.initFiles();
    cd.readCtrlNumFile();
    cd.readSysLogOptions();
    cd.readDeviceLogOptions();
    const QString fresh = dir->path() + QStringLiteral("/fresh account/Log Files/");
    log().setDefaultLogFolder(fresh);
    ASSERT_FALSE(QFileInfo::exists(fresh));
    services->logging->autoLog = 0;  // the system log asks for its file too
    QString opened;
    // The real save dialog is modal, so the click on Start Log returns only when it closes. The
    // timer keeps firing in the dialog's own event loop, notes the folder shown and rejects the
    // dialog; without that the test would hang.
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            opened = fd->directory().absolutePath();
            fd->reject();
        }
    });
    watch.start();
    services->logging->logSetupDevNum = 1;  // the demo's 530 Series, "Oven 1"
    frmDeviceLogSetup device(nullptr);
    frmLoggingSetup system(nullptr);
    for (logSetupDialog* dlg : {static_cast<logSetupDialog*>(&device), static_cast<logSetupDialog*>(&system)}) {
        // Cleared for each dialog, so the second cannot pass with the folder noted for the first.
        opened.clear();
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
        dlg->sDataGrid->setCheck(1, 1, 1);
        // Saved first, because edited settings that are not saved make Start refuse before any
        // file dialog opens.
        QTest::mouseClick(dlg->saveBtn, Qt::LeftButton);
        QTest::mouseClick(dlg->StartLog, Qt::LeftButton);
        // absolutePath has no closing slash, so the expected folder goes through QDir as well.
        EXPECT_EQ(opened.toStdString(), QDir(fresh).absolutePath().toStdString()) << boxTexts().join(QLatin1Char('|')).toStdString();
        dlg->hide();
    }
}
