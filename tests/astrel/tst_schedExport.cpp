// Schedule export: the dated folder name and the two exports of the dialog.
#include "astrel/frmExportSched.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>

using namespace schedexport;

// Checks how schedule files are copied to a chosen drive. The folder name is built from the source
// folder's name and a time, and both exports of the dialog put their files below the entry
// selected in `Drive1`. The fixture uses the station's project folder as the source and a second
// temporary folder as the drive, and `exported` lists what arrived there without the date, so
// results do not depend on the clock. The last test uses the dialog's own drive list with HOME
// pointed at a temporary folder.
TEST(ScheduleExportName, DatedFolderWithoutLeadingZeros) {
    const QDateTime t(QDate(2024, 3, 7), QTime(14, 5, 9));
    EXPECT_EQ(folderName(QStringLiteral("Schedules"), t), QStringLiteral("Profiles_3-7-2024_14-5-9"));
    EXPECT_EQ(folderName(QStringLiteral("svSchedules"), t), QStringLiteral("Programs_3-7-2024_14-5-9"));
    // The spelling of the source folder counts: svSchedules gives Programs, while SVSchedules with
    // capitals gives Profiles. Midnight is written 0-0-0, with no padding.
    EXPECT_EQ(folderName(QStringLiteral("SVSchedules"), QDateTime(QDate(2025, 12, 31), QTime(0, 0, 0))),
              QStringLiteral("Profiles_12-31-2025_0-0-0"));
}

class ScheduleExportTest : public StationTest {
protected:
    // The base fixture runs first because it provides the project folder used here. The temporary
    // drive is appended to the dialog's own list, so its index is the count less one.
    void SetUp() override {
        StationTest::SetUp();
        QDir(dir->path()).mkpath(QStringLiteral("Schedules"));
        dlg = std::make_unique<frmExportSched>();
        dlg->f_profSourceDirName = QStringLiteral("Schedules");
        dlg->Drive1->addItem(QDir::toNativeSeparators(drive.path()));
        dlg->Drive1->setCurrentIndex(dlg->Drive1->count() - 1);
    }
    void TearDown() override {
        // The dialog is destroyed first, while the station it was created in still stands.
        dlg.reset();
        StationTest::TearDown();
    }
    void put(const QString& sub, const QByteArray& bytes) {
        // `sub` is relative to the project folder, and its directory must exist already. The bytes
        // are on disk when the function returns, as the QFile destructor closes the file.
        QFile f(dir->filePath(sub));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QStringList exported() {
        QStringList out;
        // Two levels are walked: the dated folders, then their files. Cutting at the first
        // underscore turns Profiles_3-7-2024_14-5-9/Ramp.txt into Profiles/Ramp.txt. An empty
        // dated folder leaves no entry, and `entryList` sorts by name, which fixes the order
        // within a folder.
        for (const QString& d : QDir(drive.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString& f : QDir(drive.filePath(d)).entryList(QDir::Files)) out << d.section(QLatin1Char('_'), 0, 0) + "/" + f;
        return out;
    }
    QTemporaryDir drive;
    std::unique_ptr<frmExportSched> dlg;
};

TEST_F(ScheduleExportTest, AllProfilesCopiesScheduleFilesButNoNotes) {
    dlg->showTarget();
    // Before an export the label shows the pattern m-d-y_h-m-s in place of a time.
    EXPECT_TRUE(dlg->exportDirLab->text().endsWith(QStringLiteral("Profiles_m-d-y_h-m-s")));
    dlg->exportAll();
    // `value(0)` gives a blank box when none was shown, so a missing message fails the comparison
    // instead of reading past the end.
    EXPECT_EQ(boxes.value(0).text, QStringLiteral("Source directory is empty!"));
    EXPECT_TRUE(exported().isEmpty());
    put(QStringLiteral("Schedules/Ramp.txt"), "ramp");
    put(QStringLiteral("Schedules/Soak.txt"), "soak");
    put(QStringLiteral("Schedules/Ramp_N.nts"), "notes");
    boxes.clear();
    dlg->exportAll();
    EXPECT_EQ(boxes.value(0).text, QStringLiteral("File copy complete!"));
    EXPECT_EQ(exported(), (QStringList{"Profiles/Ramp.txt", "Profiles/Soak.txt"}));
    EXPECT_FALSE(dlg->copyInfoLab->isVisible());
}

TEST_F(ScheduleExportTest, CurrentProfileCopiesTheOpenFileAndReportsFailures) {
    // No file name has been set yet, so the export has to stop with a request to load or save.
    dlg->exportCurrent();
    EXPECT_EQ(boxes.value(0).text, QStringLiteral("You must load or save a profile before exporting!"));
    EXPECT_EQ(boxes.value(0).title, QStringLiteral("Export Profile"));
    // A file open from outside the schedules folder, with another of its name inside.
    put(QStringLiteral("Elsewhere.txt"), "outside");
    put(QStringLiteral("Schedules/Elsewhere.txt"), "inside");
    dlg->f_curProfName = dir->filePath(QStringLiteral("Elsewhere.txt"));
    boxes.clear();
    dlg->exportCurrent();
    EXPECT_EQ(boxes.value(0).text, QStringLiteral("File copy complete!"));
    ASSERT_EQ(exported(), QStringList{"Profiles/Elsewhere.txt"});
    // The folder's name holds the time of the export, so it is looked up rather than worked out.
    const QString folder = QDir(drive.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).first();
    QFile copy(drive.filePath(folder + QStringLiteral("/Elsewhere.txt")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // Both files have the same name, so only the contents tell which one was copied: it has to be
    // the open file and not its namesake in Schedules.
    EXPECT_EQ(copy.readAll(), QByteArray("outside"));
    // A file that is gone is a failure, never "complete".
    dlg->f_curProfName = dir->filePath(QStringLiteral("Gone.txt"));
    boxes.clear();
    dlg->exportCurrent();
    EXPECT_EQ(boxes.value(0).text, QStringLiteral("Error during file copy. Please check destination disk."));
    // The mask compares one group of style bits with Critical, whatever other bits are set.
    EXPECT_EQ(boxes.value(0).style & 0xF0, msg::Critical);
}

TEST_F(ScheduleExportTest, AllProfilesIntoATargetThatCannotBeMadeFails) {
    put(QStringLiteral("Schedules/Ramp.txt"), "ramp");
    // A file where the drive's folder should be: nothing can be made below it.
    QFile blocker(drive.filePath(QStringLiteral("blocked")));
    // A regular file stops the folder from being made even when the tests run as root, which a
    // folder without write permission would not.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    dlg->Drive1->addItem(QDir::toNativeSeparators(blocker.fileName()));
    dlg->Drive1->setCurrentIndex(dlg->Drive1->count() - 1);
    dlg->exportAll();
    // Exactly one box: the error must not be followed by the message for a completed copy.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Error during file copy. Please check destination disk."));
}

// The dialog offers the user's home first and never the file system's root, so that "All
// Profiles" on the preselected drive lands in the home folder.
TEST_F(StationTest, ExportOffersTheHomeAndMediaButNeverTheRoot) {
    QTemporaryDir home;
    // Puts HOME back however the test ends, also when an ASSERT returns early. It is declared
    // after `home`, so HOME is restored before that folder is removed.
    struct HomeBack {
        QByteArray old = qgetenv("HOME");
        ~HomeBack() { qputenv("HOME", old); }
    } homeBack;
    qputenv("HOME", home.path().toLocal8Bit());
    QDir(dir->path()).mkpath(QStringLiteral("Schedules"));
    QFile ramp(dir->filePath(QStringLiteral("Schedules/Ramp.txt")));
    ASSERT_TRUE(ramp.open(QIODevice::WriteOnly));
    ramp.close();
    // The root's folders are listed before and after, so an export that landed there would show as
    // a new entry.
    const QStringList rootBefore = QDir(QStringLiteral("/")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    {
        // The dialog is created after HOME has been changed, so that the first drive it offers is
        // the temporary home.
        frmExportSched dlg;
        dlg.f_profSourceDirName = QStringLiteral("Schedules");
        dlg.showTarget();
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QStringList offered;
        for (int i = 0; i < dlg.Drive1->count(); ++i) offered << QDir::fromNativeSeparators(dlg.Drive1->itemText(i));
        ASSERT_FALSE(offered.isEmpty());
        EXPECT_EQ(offered.first(), home.path());
        EXPECT_EQ(dlg.Drive1->currentIndex(), 0);
        for (const QString& d : offered) {
            EXPECT_NE(d, QStringLiteral("/"));
            EXPECT_TRUE(d == home.path() || d.startsWith(QLatin1String("/media")) || d.startsWith(QLatin1String("/run/media/")) ||
                        d.startsWith(QLatin1String("/mnt")))
                << d.toStdString();
        }
        EXPECT_EQ(QDir::fromNativeSeparators(dlg.exportDirLab->text()), home.path() + QStringLiteral("/Profiles_m-d-y_h-m-s"));
        // A click on the button also checks that it is connected, which a direct call of
        // `exportAll` would bypass.
        QTest::mouseClick(dlg.allSchedBtn, Qt::LeftButton);
    }
    EXPECT_EQ(boxes.value(0).text, QStringLiteral("File copy complete!"));
    const QStringList made = QDir(home.path()).entryList({QStringLiteral("Profiles_*")}, QDir::Dirs);
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(QFile::exists(home.filePath(made.first() + QStringLiteral("/Ramp.txt"))));
    EXPECT_EQ(QDir(QStringLiteral("/")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), rootBefore);
}
