// The station's other readers (schedules, notes, web page, audit trail and alarm log viewers,
// the interrupted-load marker, the file search) with something other than a plain file at the
// name: each refuses it as its own damaged or unreadable file, never waiting on it.
#include "support/DamagedFile.h"
#include "support/TestSupport.h"

#include "alarms/AlmLogViewer.h"
#include "alarms/WebPageCls.h"
#include "app/projectLoadMarker.h"
#include "astrel/AstrelScheduleFile.h"
#include "comms/ctrlDataCls.h"
#include "core/fileApiCls.h"
#include "core/fileIoCls.h"
#include "profilers/ScheduleFile.h"
#include "security/frmAuditView.h"
#include "thumbnails/frmNotes.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <functional>
#include <optional>

namespace {
bool isFifo(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}
}  // namespace

class OddFileTest : public MainWindowOnlyTest {
protected:
    // Runs `read` on the file at `path` damaged each way; `check` looks at the outcome.
    void eachDamage(const std::vector<Damage>& damages, const QString& path, const std::function<void()>& read,
                    const std::function<void(Damage)>& check) {
        QDir().mkpath(QFileInfo(path).path());
        for (Damage d : damages) {
            SCOPED_TRACE(damageName(d));
            undamage(path);
            ASSERT_TRUE(makeDamaged(path, "good\r\n", d));
            boxes.clear();
            {
                std::optional<FifoWatch> watch;
                if (d == Damage::Pipe) watch.emplace(path);
                read();
                if (watch) {
                    EXPECT_FALSE(watch->tripped()) << "the reader waited on the FIFO";
                }
            }
            check(d);
        }
        undamage(path);
    }
    const std::vector<Damage> notPlain{Damage::Pipe, Damage::Folder, Damage::Device, Damage::Socket};
};

// Schedules have a size their format sets, so a file far past it is refused too.
TEST_F(OddFileTest, SchedulesOfBothKinds) {
    const QString astrel = projectPath(QStringLiteral("Schedules/odd.sch"));
    std::optional<astrel::ScheduleTable> table;
    eachDamage(notPlainOrHuge(), astrel, [&] { table = astrel::readScheduleFile(astrel); }, [&](Damage) { EXPECT_FALSE(table); });

    const QString series = projectPath(QStringLiteral("T-Series/odd.tsp"));
    StageProfile profile;
    QString name = QStringLiteral("before");
    schedulefile::ReadResult::Outcome outcome{};
    eachDamage(notPlainOrHuge(), series, [&] { outcome = schedulefile::openInto(series, profile, name); },
               [&](Damage) {
                   EXPECT_EQ(outcome, schedulefile::ReadResult::Unchanged);
                   EXPECT_EQ(name, QStringLiteral("before"));
               });
}

TEST_F(OddFileTest, TheWebPageTemplateAndTheFileSearch) {
    const QString page = projectPath(QStringLiteral("Web/Temp.html"));
    std::optional<QString> text;
    eachDamage(notPlain, page, [&] { text = WebPageCls::ReadFile(page); }, [&](Damage) { EXPECT_FALSE(text); });

    const QString data = projectPath(QStringLiteral("Log Files/odd.csv"));
    QString found = QStringLiteral("x");
    eachDamage(notPlain, data, [&] { found = services->fileApi->findStringInFileAPI(data, QStringLiteral("good")); },
               [&](Damage) { EXPECT_TRUE(found.isEmpty()); });
}

// A marker that cannot be read still says a load was interrupted, from an unknown folder.
TEST_F(OddFileTest, TheInterruptedLoadMarker) {
    const QString marker = loadmarker::path(*services);
    std::optional<QString> from;
    eachDamage(notPlainOrHuge(), marker, [&] { from = loadmarker::leftBehind(*services); },
               [&](Damage) {
                   ASSERT_TRUE(from);
                   EXPECT_TRUE(from->isEmpty());
               });
}

TEST_F(OddFileTest, TheAuditTrailAndAlarmLogViewers) {
    const QString audit = projectPath(QStringLiteral("Audit/odd.atr"));
    frmAuditView auditView;
    eachDamage(notPlain, audit, [&] { auditView.loadAuditFile(audit); },
               [&](Damage) {
                   ASSERT_EQ(boxes.size(), 1);
                   EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Error loading audit trail file!"))) << boxes[0].text.toStdString();
               });

    const QString alarms = projectPath(QStringLiteral("Alarm Logs/odd.alf"));
    AlmLogViewer alarmView;
    eachDamage(notPlain, alarms, [&] { alarmView.showFile(alarms); },
               [&](Damage) {
                   ASSERT_EQ(boxes.size(), 1);
                   EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Error loading alarm log file!"))) << boxes[0].text.toStdString();
               });
}

// A device's notes: what stands at the notebook's name is damage, never replaced by a new one.
TEST_F(OddFileTest, DeviceNotesAreRefusedAndWhatStandsThereIsKept) {
    frmNotes notes;
    notes.noteFileName = frmNotes::fileNameFor(3, frmNotes::Kind::General);
    notes.noteType = QStringLiteral("General");
    notes.devNumber = 3;
    const QString path = notes.notePath();
    eachDamage(notPlain, path, [&] { notes.loadNoteFile(); },
               [&](Damage d) {
                   ASSERT_EQ(boxes.size(), 1);
                   EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Note file is damaged and will not load."))) << boxes[0].text.toStdString();
                   if (d == Damage::Pipe) {
                       EXPECT_TRUE(isFifo(path));
                   }
               });
}
