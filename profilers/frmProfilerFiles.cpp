// The profiler windows' schedule files, notes, printing and plot.
#include "profilers/frmProfiler.h"

#include "comms/ctrlDataCls.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "platform/widgets/MsgBox.h"
#include "platform/peripherals/Printing.h"
#include "profilers/ProfileGridView.h"
#include "profilers/ProfilePlot.h"
#include "profilers/ScheduleFile.h"
#include "security/securityCls.h"
#include "platform/files/RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QPrinter>
#include <QTableWidget>

#include <qcustomplot.h>

namespace {
// Open and save both create this folder before they show their dialogs, so each family's schedules
// stay in a place of their own and a first run finds the folder ready.
QString folderOf(const FamilyTraits& t) { return svc().fileIo->projectPath(QLatin1String(t.folder)); }
QString nowText() {
    // The clock is read once, so the date and the time belong to the same moment. Two reads around
    // midnight could pair the old date with the new time.
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale l = QLocale::system();
    return l.toString(now.date(), QLocale::ShortFormat) + QStringLiteral(" at ") + l.toString(now.time(), QLocale::ShortFormat);
}
}  // namespace

// Returns true only when a schedule was really loaded. A cancelled dialog or a refused right
// returns before the profile is touched, whereas a failed read may already have replaced it.
bool frmProfiler::openProfile() {
    const QString home = folderOf(family());
    QDir().mkpath(home);
    const QString path = svc().fileIo->openFile(QStringLiteral("Schedule Files(*.txt)|*.txt"), QStringLiteral("Open Schedule File"),
                                                 home + QStringLiteral("/Default.txt"), home);
    if (path.isEmpty()) return false;
    // Asked after the file is chosen, because the text passed along names it, and before the read,
    // so a refusal keeps the profile in the window.
    if (!svc().security->validateUser(17, deviceName(), QStringLiteral("Open schedule ") + baseName(path))) return false;
    const auto outcome = schedulefile::openInto(path, profile, f_curProfileName);
    // Done whatever the outcome, since the profile may now have fewer stages than the old cursor
    // row. Editor rows and columns count from 1, so this is the first cell.
    editor.curRow = editor.curCol = 1;
    showAll();
    // The read starts from a new profile: once it got that far, no schedule is loaded any more.
    if (outcome != schedulefile::ReadResult::Unchanged) statusTxt->setText(QStringLiteral("No schedule loaded."));
    if (outcome == schedulefile::ReadResult::Loaded) return true;
    msg(QStringLiteral("Schedule file is not compatible, empty or damaged. Please select another file."), msg::Critical | msg::OKOnly);
    return false;
}

// Returns the path written, or an empty string when the user cancels, the right is refused, the
// last stage is not an End or the write fails. Callers can tell success by a non-empty result.
QString frmProfiler::saveProfile(const QString& path, int saveType) {
    QString target = path;
    // Save type 1 asks for a name even if a path is given; any other type asks only when there is
    // no path yet.
    if (saveType == 1 || path.isEmpty()) {
        const QString home = folderOf(family());
        QDir().mkpath(home);
        target = svc().fileIo->saveFile(QStringLiteral("Schedules(*.txt)|*.txt"), QStringLiteral("Save Shedule as?"),
                                        QStringLiteral("Default.txt"), home);
        if (target.isEmpty()) return QString();
    }
    if (!svc().security->validateUser(18, deviceName(), QStringLiteral("Saved schedule ") + baseName(target))) return QString();
    // Stages are indexed from 0 here: with 5 stages the last one is index 4. This differs from the
    // editor's rows, which start at 1.
    const int last = profile.totalStages() - 1;
    if (profile.stageType(last) != stagecode::End) {
        msg(QStringLiteral("Last step must be an \"END\" step. Please modify profile."), msg::Information | msg::OKOnly,
            QStringLiteral("Save Profile"));
        return QString();
    }
    const QByteArray bytes = schedulefile::write(profile, baseName(target));
    showAll();
    QString error;
    if (!schedulefile::save(target, bytes, &error)) {
        msg(error + QStringLiteral("\r\nSchedule file can not be saved. Check filename or disk space"), msg::Critical | msg::OKOnly);
        return QString();
    }
    // Notes are written only once the schedule itself is on disk. If they fail, the user gets a
    // message, but the schedule still counts as saved and its path is returned.
    saveSchedNoteFile(target);
    return target;
}

// Reads the notes back from the grid, top row first, for both saving and printing. A row without a
// header or cell item gives an empty stamp or text instead of a null access.
QList<ProfileNote> frmProfiler::notes() const {
    QList<ProfileNote> out;
    for (int r = 0; r < ProfNotesGrid->rowCount(); ++r) {
        ProfileNote n;
        if (QTableWidgetItem* h = ProfNotesGrid->verticalHeaderItem(r)) n.stamp = h->text();
        if (QTableWidgetItem* it = ProfNotesGrid->item(r, 0)) n.text = it->text();
        n.height = ProfNotesGrid->rowHeight(r);
        out << n;
    }
    return out;
}

void frmProfiler::saveSchedNoteFile(const QString& schedulePath) {
    const QString path = svc().fileIo->matchCase(profilenotes::pathFor(svc().fileIo->defaultFilePath, QLatin1String(family().folder), schedulePath));
    QDir().mkpath(QFileInfo(path).path());
    QString error;
    if (!schedulefile::save(path, profilenotes::encode(notes()), &error))
        msg(error + QStringLiteral("\r\nProfile note file can not be saved. Check filename or disk space"), msg::Critical | msg::OKOnly);
}

// Finds the note file through f_curProfileName, so that must already name the schedule whose notes
// are wanted; saving is handed its path instead.
void frmProfiler::loadSchedNoteFile() {
    const QString path = svc().fileIo->matchCase(profilenotes::pathFor(svc().fileIo->defaultFilePath, QLatin1String(family().folder), f_curProfileName));
    if (!QFileInfo::exists(path)) return;  // the notes shown stay
    QFile f(path);
    QList<ProfileNote> loaded;
    // Decoding fills a separate list, and is skipped when the file can't be opened. The number in
    // the message is QFile's own error code, so it is 0 when the file read well but its content
    // was refused.
    if (!regularfile::open(f, path) || !profilenotes::decode(f.readAll(), &loaded)) {
        ProfNotesGrid->setRowCount(0);
        msg(QStringLiteral("Error Number %1. - Profile note file is damaged and will not load.\r\nPlease contact factory with this error.")
                .arg(int(f.error())),
            msg::Critical | msg::OKOnly);
        return;
    }
    ProfNotesGrid->setRowCount(0);
    // Rows are appended, which keeps the decoded order; inserting at row 0, as for a new note,
    // would turn the list upside down.
    for (const ProfileNote& n : loaded) {
        const int r = ProfNotesGrid->rowCount();
        ProfNotesGrid->insertRow(r);
        ProfNotesGrid->setVerticalHeaderItem(r, new QTableWidgetItem(n.stamp));
        ProfNotesGrid->setItem(r, 0, new QTableWidgetItem(n.text));
        ProfNotesGrid->setRowHeight(r, n.height);
    }
}

void frmProfiler::createNote() {
    if (!svc().security->CheckUserLevel(ProfileEditor::kEditRight, QString(), QString(), false)) return;
    // The newest note goes on top and the existing ones move down a row.
    ProfNotesGrid->insertRow(0);
    ProfNotesGrid->setVerticalHeaderItem(0, new QTableWidgetItem(profilenotes::stampNow()));
    ProfNotesGrid->setItem(0, 0, new QTableWidgetItem);
    // The starting height in pixels. notes() picks up the row's current height, so it is stored
    // along with the text.
    ProfNotesGrid->setRowHeight(0, 65);
}

void frmProfiler::deleteSchedNote() {
    if (!svc().security->CheckUserLevel(ProfileEditor::kEditRight, QString(), QString(), false)) return;
    if (ProfNotesGrid->rowCount() == 0) {
        msg(QStringLiteral("There are no notes to delete!"), msg::Information | msg::OKOnly, QStringLiteral("Delete Sched Note"));
        return;
    }
    if (msg(QStringLiteral("Delete selected note?"), msg::YesNo | msg::Question) != msg::Yes) return;
    // currentRow() is -1 when no cell is current; the max turns that into row 0, the top note.
    ProfNotesGrid->removeRow(std::max(0, ProfNotesGrid->currentRow()));
}

void frmProfiler::printSchedNotes() {
    if (ProfNotesGrid->rowCount() == 0) {
        msg(QStringLiteral("There are no notes to print!"), msg::Information | msg::OKOnly, QStringLiteral("Print Notes"));
        return;
    }
    auto printer = printing::defaultPrinter();
    if (!printer) {
        msg(QStringLiteral("There is no default printer! Please install or select a default printer."), msg::Critical | msg::OKOnly,
            QStringLiteral("Print Notes"));
        return;
    }
    if (!printing::askPrintDialog(*printer, this)) return;
    printing::Table t;
    t.jobName = QStringLiteral("Profile Notes PrintOut");
    t.header = QStringLiteral("Note for profile: ") + f_curProfileName + QStringLiteral(". PrintOut on") + nowText();
    t.headers = {QStringLiteral("Date/Time"), QStringLiteral("Profile Notes")};
    t.widthsInChars = {16, 57};
    for (const ProfileNote& n : notes()) t.rows << QStringList{n.stamp, n.text};
    // Read after the print dialog, where the user may have changed the orientation.
    t.landscape = printer->pageLayout().orientation() == QPageLayout::Landscape;
    printing::printTable(*printer, t);
}

void frmProfiler::printProfileGrid() {
    if (editor.rowCount() == 0) {
        msg(QStringLiteral("There is no Schedule to print!"), msg::Question | msg::OKOnly, QStringLiteral("Print Schedule"));
        return;
    }
    auto printer = printing::defaultPrinter();
    if (!printer) {
        msg(QStringLiteral("There is no default printer! Please install or select a default printer."), msg::Critical | msg::OKOnly);
        return;
    }
    if (!printing::askPrintDialog(*printer, this)) return;
    // Asked only once the dialog is accepted, so a cancelled print never gets as far as the check.
    if (!svc().security->validateUser(23, deviceName(), QStringLiteral("Printed schedule ") + f_curProfileName)) return;
    printing::Table t;
    t.jobName = QStringLiteral("Schedule PrintOut");
    t.header = QStringLiteral("Schedule: ") + f_curProfileName + QStringLiteral(" - Printed at - ") + nowText();
    t.headers << QStringLiteral("ST#");
    t.widthsInChars << 5;
    // The visible columns are gathered once, so headers, widths and row cells stay in step. With 4
    // columns and the third hidden, this holds 1, 2, 4, and each row has 4 texts counting the
    // stage number.
    QList<int> shown;
    for (int c = 1; c <= editor.columnCount(); ++c)
        if (!editor.columnHidden(c)) {
            shown << c;
            t.headers << editor.columnHead(c);
            t.widthsInChars << 12;
        }
    for (int r = 1; r <= editor.rowCount(); ++r) {
        QStringList row{QString::number(r)};
        // The column comes first here, then the row, both counted from 1.
        for (int c : shown) row << editor.cellText(c, r);
        t.rows << row;
    }
    t.landscape = printer->pageLayout().orientation() == QPageLayout::Landscape;
    printing::printTable(*printer, t);
}

// Draws one setpoint curve for the T-Series, and one per loop, up to two, for the other family.
void frmProfiler::plotProfile() {
    const DeviceProfileInfo& d = editor.device();
    const int rows = editor.rowCount();
    QVector<profileplot::Channel> channels;
    if (family().family == ProfilerFamily::TSeries) {
        channels << profileplot::Channel{QStringLiteral("Profile SP"), QColor(0, 0, 160), profileplot::points(profile, 1, rows)};
    } else {
        // Loop names are indexed from 0 but points() is given 1 for the first curve, so loops[0]
        // pairs with 1 and loops[1] with 2.
        channels << profileplot::Channel{d.loops[0].name + QStringLiteral(" SP"), QColor(255, 0, 0), profileplot::points(profile, 1, rows)};
        if (d.loopCount == 2)
            channels << profileplot::Channel{d.loops[1].name + QStringLiteral(" SP"), QColor(0, 255, 0),
                                             profileplot::points(profile, 2, rows)};
    }
    profileplot::draw(*ProfPlotx1, channels, baseName(f_curProfileName));
}
