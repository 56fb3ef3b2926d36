/*
 * Loads the configurator's project into a tag table and a set of grids, takes the user's edits,
 * and writes everything back. open has to run first: it reads the driver settings and the tag
 * table, builds the grids from that table, then fills them from the per-device files. restore
 * reads factory files into the same grids, which reach the disk only with a later save. A project
 * file that fails to read leaves a mark, m_tagReadFailed or an entry in m_unread, so that its
 * writer asks before overwriting it; a successful write clears the mark.
 */
#include "configurator/HardwareConfig.h"

#include "platform/modbus/ModservIni.h"
#include "platform/widgets/MsgBox.h"
#include "platform/files/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Ends with a line break so that the file's name starts the second line of the box; kDamaged then
// closes the sentence, as in "diNames. The file is damaged or missing."
const QString kReadFailed = QStringLiteral("Configurator has encountered and error while reading file\r\n");
const QString kWriteFailed = QStringLiteral("Configurator has encountered and error while writing file\r\n");
const QString kDamaged = QStringLiteral(". The file is damaged or missing.");

void report(const QString& text) { msg::box(text, msg::OKOnly, HardwareConfig::title()); }

// The per-device files in the order they are read and written, with their grids.
struct CfgFile {
    // Name without its ending: the reader adds ".cfg", or "Def.cfg" during a restore, and the
    // writer adds ".cfg".
    const char* name;
    // A pointer to member, resolved with this->*f.grid, so that one constant table serves
    // whichever object uses it.
    ConfigGrid HardwareConfig::*grid;
};
// eventGrid stands here twice because two files fill it. mainGrid must stand here only once: save
// writes loopDec after the entry that has it.
constexpr CfgFile kCfgFiles[] = {
    {"ctrlNum", &HardwareConfig::mainGrid},       {"diNames", &HardwareConfig::diGrid},
    {"Options", &HardwareConfig::eventGrid},      {"OptionsEnable", &HardwareConfig::eventGrid},
    {"doNames", &HardwareConfig::doGrid},         {"procAlmNames", &HardwareConfig::almGrid},
};
}  // namespace

HardwareConfig::HardwareConfig(QObject* parent) : QObject(parent) {
    // A new type in column 1 resets the whole row through pickType; an edit in another column only
    // changes which cells are open, and mainGridChange ignores column 8.
    connect(&mainGrid, &ConfigGrid::cellEdited, this, [this](int col, int row) {
        if (col == 1) pickType(col, row);
        else mainGridChange(col, row);
    });
    // The row in the list is also the index in screenItems, so rows must stay in the order in
    // which readScreenFile appended them. Only the second field changes, and it holds the words
    // that writeScreenFile later passes on.
    connect(&screenList, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        const int k = item->row();
        if (k < 0 || k >= cfgfiles::kScreenItems) return;
        screenItems[static_cast<size_t>(k)][1] =
            item->checkState() == Qt::Checked ? QStringLiteral("True") : QStringLiteral("False");
    });
}

const QString& HardwareConfig::title() {
    static const QString t = QStringLiteral("BRK Kestova Config");
    return t;
}

// Project files and factory files both lie in the Defaults folder: for the project folder "P",
// tags.tgn is "P/Defaults/tags.tgn".
QString HardwareConfig::filePath(const QString& name) const { return projectFolder + QStringLiteral("/Defaults/") + name; }

// The text is stored before the signal goes out, so a slot that reads infoText already finds the
// new one.
void HardwareConfig::setInfo(const QString& text) {
    infoText = text;
    emit infoChanged(text);
}

// The order matters. buildMainGrid and buildLoopGrid take device types and names from the tag
// table, so it is read before them, and the grids have their headers and cell kinds before
// readCfgFile fills them.
void HardwareConfig::open(const QString& folder) {
    projectFolder = folder;
    readModservIni();
    readTagFile();
    buildMainGrid();
    buildLoopGrid();
    buildEventGrid();
    buildNameGrid(diGrid, QStringLiteral("DigiIn Name "));
    buildNameGrid(doGrid, QStringLiteral("Output Name "));
    buildNameGrid(almGrid, QStringLiteral("Alarm Name "));
    for (const CfgFile& f : kCfgFiles) readCfgFile(QString::fromLatin1(f.name), this->*f.grid);
    readScreenFile();
    loopEditKind = 1;
    // The position is set directly rather than through selectLoopCell, which would first store the
    // editors' old content into the newly read table.
    curTagRecord = 0;
    curLoopCol = 1;
    curLoopRow = 1;
    showLoopEditors();
}

// The loop editors hold edits that are not yet in the tag table, so they are stored before
// writeTagFile runs.
void HardwareConfig::save(bool atExit) {
    storeLoopEditors(curLoopCol, curLoopRow);
    writeModservIni();
    writeTagFile();
    for (const CfgFile& f : kCfgFiles) {
        writeCfgFile(QString::fromLatin1(f.name), this->*f.grid);
        // The loop names' file is written only on leaving, right after the device table.
        if (atExit && f.grid == &HardwareConfig::mainGrid) writeCfgFile(QStringLiteral("loopDec"), loopGrid);
    }
    writeScreenFile();
}

// Captions without an entry in the table do nothing. Answering anything but Yes leaves the grids
// as they are.
void HardwareConfig::restore(const QString& tab) {
    struct Restore {
        const char *tab, *question, *done;
        std::initializer_list<CfgFile> files;
    };
    static const Restore restores[] = {
        {"Event Tags", "Restore Default Event Tags?", "Event Tagname defaults have been restored.",
         {{"Options", &HardwareConfig::eventGrid}, {"OptionsEnable", &HardwareConfig::eventGrid}}},
        {"DI Tags", "Restore Default DI Tags?", "DI Tagname defaults have been restored.", {{"diNames", &HardwareConfig::diGrid}}},
        {"DO Tags", "Restore Default DO Tags?", "DO Tagname defaults have been restored.", {{"doNames", &HardwareConfig::doGrid}}},
        {"Alarm Tags", "Restore Default Alarm Tags?", "Alarm Tagname defaults have been restored.",
         {{"procAlmNames", &HardwareConfig::almGrid}}},
    };
    for (const Restore& r : restores) {
        if (tab != QLatin1String(r.tab)) continue;
        if (msg::box(QString::fromLatin1(r.question), msg::YesNo | msg::Information, QStringLiteral("Tags Restore")) != msg::Yes)
            return;
        // readCfgFile looks at this flag to choose the factory file, so it is set just around the
        // reads; left on, it would send later reads to the factory files too.
        restoreDefaults = true;
        for (const CfgFile& f : r.files) readCfgFile(QString::fromLatin1(f.name), this->*f.grid);
        restoreDefaults = false;
        msg::box(QString::fromLatin1(r.done), msg::OKOnly | msg::Information, QStringLiteral("Restore Defaults"));
        return;
    }
}

// Refusing the first question keeps the program open and skips the second. Refusing the second
// still closes, without saving.
bool HardwareConfig::confirmClose() {
    const QString t = QStringLiteral("Exit App");
    if (msg::box(QStringLiteral("Quit Configurator?"), msg::YesNo | msg::Information, t) != msg::Yes) return false;
    if (msg::box(QStringLiteral("Save changes on exit?"), msg::YesNo | msg::Information, t) == msg::Yes) save(true);
    return true;
}

// Called after the change of tab, so storing at the end is what keeps edits when the user leaves
// Loop Setup. On entering it, the editors are loaded first, and the store then puts back the names
// just read, with no limit or decimal position marked as changed.
void HardwareConfig::tabShown(const QString& tab) {
    static const std::pair<const char*, const char*> texts[] = {
        {"Main", "Editing Main Device Setup"},          {"Event Tags", "Editing Event Tagname Setup"},
        {"DI Tags", "Editing DI Tagname Setup"},        {"DO Tags", "Editing D0 Tagname Setup"},
        {"Alarm Tags", "Editing Alarm Tagname Setup"},  {"Screen Config", "Editing Screen Configuration"},
    };
    if (tab == QLatin1String("Loop Setup")) {
        setInfo(QStringLiteral("Editing Adress #%1 - %2").arg(curLoopRow).arg(loopGrid.header(curLoopCol)));
        showLoopEditors();
    } else {
        for (const auto& [caption, text] : texts)
            if (tab == QLatin1String(caption)) setInfo(QString::fromLatin1(text));
    }
    storeLoopEditors(curLoopCol, curLoopRow);
}

// ---- driver settings file ----

void HardwareConfig::readModservIni() {
    // A FIFO, a device or a file far past the driver's 24 lines is refused unread.
    const std::optional<QByteArray> bytes = modserv::readFile();
    // Stays -1 unless the parser finds a port, in which case the current selection is left alone.
    int port = -1;
    if (!m_modserv.parse(bytes, port)) {
        report(kReadFailed + QStringLiteral("Modserv.ini") + kDamaged + modserv::damagedNote());
        return;
    }
    if (port >= 0) commSelect(port);
}

// An index outside 0 to kPorts - 1 is ignored, which covers a port read from the file as well as
// one picked in the window.
void HardwareConfig::commSelect(int index) {
    if (index < 0 || index >= ModservFile::kPorts) return;
    m_modserv.selectPort(index);
    m_commIndex = index;
    emit commIndexChanged(index);
}

void HardwareConfig::writeModservIni() {
    // Without a port line the station cannot start: a file that could not be read, with no
    // port chosen since, is left as it is (or missing) rather than written so.
    if (!m_modserv.hasPort()) return;
    const QString path = modserv::path();
    // The folder may not exist yet on a station where the driver was never set up, and writing the
    // file does not go with creating its folder.
    QDir().mkpath(QFileInfo(path).path());
    if (!textfile::writeAll(path, m_modserv.bytes())) report(kWriteFailed + QStringLiteral("Modserv.ini") + kDamaged);
}

// ---- project files ----

void HardwareConfig::readTagFile() {
    // Bounded as the station bounds it: 11 lines a record, of numbers and two names.
    const auto l = textfile::readLines(filePath(QStringLiteral("tags.tgn")),
                                       textfile::capFor(qint64(TagTable::kRecords) * TagTable::kLinesPerRecord,
                                                        (9 * textfile::numberChars + 2 * textfile::nameChars) / TagTable::kLinesPerRecord + 1));
    // parse gives 0 for a good table and otherwise a failure number, which ends the message; a
    // file that could not be read at all counts as kMissing.
    const int failure = l ? tagTable.parse(*l) : TagTable::kMissing;
    m_tagReadFailed = failure != 0;
    if (failure) report(kReadFailed + QStringLiteral("Tags.tgn") + kDamaged + QStringLiteral(" - ") + QString::number(failure));
}

// After a failed read the user must agree to the write, with the second button as the default. A
// successful write clears the mark, so the next save does not ask again.
void HardwareConfig::writeTagFile() {
    // Records that were never read are empty, and the station refuses to start on them.
    if (m_tagReadFailed &&
        msg::box(QStringLiteral("Tags.tgn could not be read when the configurator opened. Writing it now would store "
                                "records that the station cannot start with.\r\nWrite Tags.tgn anyway?"),
                 msg::YesNo | msg::Exclamation | msg::DefaultButton2, title()) != msg::Yes)
        return;
    if (!textfile::writeLines(filePath(QStringLiteral("tags.tgn")), tagTable.lines()))
        report(kWriteFailed + QStringLiteral("Tags.tgn. The file could be damaged"));
    else
        m_tagReadFailed = false;
}

// Fills one grid from its project file, or from its factory file while restoreDefaults is set. The
// file's own ".cfg" name is the key in m_unread in both cases.
void HardwareConfig::readCfgFile(const QString& name, ConfigGrid& grid) {
    grid.beginBulk();
    // One line a node address, at most a name for each column of the grid it fills.
    const auto l = textfile::readLines(filePath(name + (restoreDefaults ? QStringLiteral("Def.cfg") : QStringLiteral(".cfg"))),
                                       textfile::capFor(cfgfiles::kAddresses, qint64(grid.columns()) * (textfile::nameChars + 1)));
    const bool ok = l && cfgfiles::fill(
                             name, *l, grid,
                             [this](int n) {
                                 // Columns 2 to 7 hold the counts, so applying them for row n
                                 // opens that many cells in the loop and name grids.
                                 for (int c = 2; c <= 7; ++c) mainGridChange(c, n);
                             },
                             [this](int n) { return tagTable.cell(tagcols::DeviceType, TagTable::firstRecord(n)); });
    // Closed whether or not the read worked, to match beginBulk, and before report can open a
    // message box.
    grid.endBulk();
    // A factory file read whole fills the grid as the file would: nothing of it is missing.
    const QString file = name + QStringLiteral(".cfg");
    // A failed factory read adds no mark, since it says nothing about the project file itself.
    if (ok) m_unread.remove(file);
    else if (!restoreDefaults) m_unread.insert(file);
    if (!ok) report(kReadFailed + name + kDamaged);
}

// A file that was missing when read is marked too, but if it still does not exist there is nothing
// to lose and no question is asked.
bool HardwareConfig::mayOverwrite(const QString& file) {
    // What was not read would be written empty in place of what the file still holds.
    if (!m_unread.contains(file) || !QFileInfo::exists(filePath(file))) return true;
    return msg::box(QStringLiteral("%1 could not be read whole when the configurator opened. Writing it now would store "
                                   "empty entries in place of those that could not be read.\r\nWrite %1 anyway?")
                        .arg(file),
                    msg::YesNo | msg::Exclamation | msg::DefaultButton2, title()) == msg::Yes;
}

// If the user declines, or the write fails, the mark stays and the next save asks again.
void HardwareConfig::writeCfgFile(const QString& name, const ConfigGrid& grid) {
    const QString file = name + QStringLiteral(".cfg");
    if (!mayOverwrite(file)) return;
    if (!textfile::writeLines(filePath(file), cfgfiles::lines(name, grid))) report(kWriteFailed + name + kDamaged);
    else m_unread.remove(file);
}

void HardwareConfig::readScreenFile() {
    // clear also drops the header labels, so they are set again on the next line.
    screenList.clear();
    screenList.setHorizontalHeaderLabels({QStringLiteral("Select runtime items to show or hide.")});
    const auto l = textfile::readLines(filePath(QStringLiteral("screens.cfg")),
                                       textfile::capFor(cfgfiles::kScreenItems, 2 * (textfile::nameChars + 1)));
    int i = 0;
    const bool ok = l && cfgfiles::readScreens(*l, [&](const cfgfiles::ScreenItem& item, bool checked) {
        // i is not checked here: the callback may run at most kScreenItems times. Counting up
        // along with appendRow keeps row and index equal, as the itemChanged handler needs.
        screenItems[static_cast<size_t>(i++)] = item;
        auto* it = new QStandardItem(item[0]);
        it->setCheckable(true);
        it->setEditable(false);
        // Set before the item joins the model, so that loading does not run the itemChanged
        // handler.
        it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        screenList.appendRow(it);
    });
    if (ok) m_unread.remove(QStringLiteral("screens.cfg"));
    else m_unread.insert(QStringLiteral("screens.cfg"));
    if (!ok) report(kReadFailed + QStringLiteral("screens.cfg") + kDamaged);
}

// Writes screenItems, not the list model; the itemChanged handler has already carried the user's
// ticks over.
void HardwareConfig::writeScreenFile() {
    const QString file = QStringLiteral("screens.cfg");
    if (!mayOverwrite(file)) return;
    if (!textfile::writeLines(filePath(file), cfgfiles::screenLines(screenItems)))
        report(QStringLiteral("Configurator has encountered an error while writing file\r\nscreens.cfg") + kDamaged);
    else m_unread.remove(file);
}
