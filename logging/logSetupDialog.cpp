/*
 * Builds the widgets that the logging set-up dialogs share and moves tag flags between the grid
 * and the tag table. A dialog fills the grid from a flag column with fillGrid, the user or
 * checkAll changes the boxes, and applyFlags writes them back. The folder is a working copy taken
 * from the logger, and together with the edited flag it tells a dialog what is still to be saved.
 * showActive and showInactive switch the entries between the locked and the editable state.
 */
#include "logging/logSetupDialog.h"

#include "comms/commsCls.h"
#include "core/MMsgBoxPos.h"
#include "core/Services.h"
#include "core/browseDir.h"
#include "core/fileIoCls.h"
#include "logging/loggingCls.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/GridFit.h"
#include "platform/widgets/Latin1Guard.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/WindowFrame.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
// Takes letters as well as digits, in spite of the name; the text starts as "0".
QLineEdit* numberBox(QWidget* parent) {
    auto* e = new QLineEdit(QStringLiteral("0"), parent);
    QFont f = e->font();
    f.setBold(true);
    e->setFont(f);
    // Fields of a data file never hold the separator or a line break.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^,\\r\\n]*")), e));
    latin1::guard(e);
    return e;
}
}  // namespace

// The child widgets are deleted later by the QWidget base, when the members of this class are
// already gone, so this has to be called here while the object is still whole.
logSetupDialog::~logSetupDialog() { frame::silenceChildren(*this); }

// The slot indexes the logger's per-slot arrays and must be valid. Just the folder button and the
// interval box are connected here; the other buttons need their handlers from the dialog that
// builds on this one.
logSetupDialog::logSetupDialog(const QString& caption, int slot, QWidget* owner) : QDialog(owner), m_slot(slot) {
    setWindowTitle(caption);
    // The qualifier finds the namespace although a member is also called frame, because name
    // lookup before "::" passes over variables.
    frame::set(*this, frame::Close, frame::Border::Fixed);
    auto* lay = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    pathBtn = new QPushButton(QStringLiteral("Storage Directory"), this);
    selAllBtn = new QPushButton(QStringLiteral("Select All"), this);
    deselAllBtn = new QPushButton(QStringLiteral("De-Select All"), this);
    for (QPushButton* b : {pathBtn, selAllBtn, deselAllBtn}) {
        // Buttons in a QDialog are auto-default, so without this Enter could press whichever one
        // has the focus instead of Done/Close.
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    lay->addLayout(top);
    sDataGrid = new Grid(this);
    sDataGrid->setColumnCount(4);
    sDataGrid->setHorizontalHeaderLabels({QStringLiteral("Device Add"), QStringLiteral("Write On/Off"), QStringLiteral("Data Save Tagname"), QString()});
    // The hidden column carries the tag table row of each grid row; tagRow reads it back.
    sDataGrid->setColumnHidden(3, true);
    sDataGrid->setColumnChars(0, 10);
    sDataGrid->setColumnChars(1, 12);
    sDataGrid->setColumnChars(2, 34);
    // Every column and a good many tags show at once.
    gridfit::showAllColumns(*sDataGrid);
    gridfit::keepRows(*sDataGrid, 8);
    lay->addWidget(sDataGrid, 1);

    frame = new QGroupBox(QStringLiteral("Start/Stop Data Logging"), this);
    frameGrid = new QGridLayout(frame);
    saveInterval = new QSpinBox(frame);
    saveInterval->setRange(1, 3600);
    frameGrid->addWidget(new QLabel(QStringLiteral("Data log interval in seconds:"), frame), 0, 0);
    frameGrid->addWidget(saveInterval, 0, 1);
    batchNum = numberBox(frame);
    lotNum = numberBox(frame);
    frameGrid->addWidget(new QLabel(QStringLiteral("Batch #"), frame), 1, 0);
    frameGrid->addWidget(batchNum, 1, 1);
    frameGrid->addWidget(new QLabel(QStringLiteral("Lot #"), frame), 2, 0);
    frameGrid->addWidget(lotNum, 2, 1);
    auto* buttons = new QHBoxLayout;
    StartLog = new QPushButton(QStringLiteral("Start Log"), frame);
    StopLog = new QPushButton(QStringLiteral("Stop Log"), frame);
    saveBtn = new QPushButton(QStringLiteral("Save Setup"), frame);
    closeBtn = new QPushButton(QStringLiteral("Done/Close"), frame);
    for (QPushButton* b : {StartLog, StopLog, saveBtn, closeBtn}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    closeBtn->setDefault(true);
    // Rows 0 to 2 are in use, so rows 3 to 9 stay free for further options above the buttons.
    // Empty rows take no height of their own.
    frameGrid->addLayout(buttons, 10, 0, 1, 4);
    lay->addWidget(frame);
    StatusBar1 = new QStatusBar(this);
    statusPanel = new QLabel(StatusBar1);
    // File names are shown here, and a QLabel left to guess could take one for rich text.
    statusPanel->setTextFormat(Qt::PlainText);
    StatusBar1->addWidget(statusPanel, 1);
    StatusBar1->setSizeGripEnabled(false);
    lay->addWidget(StatusBar1);

    // The signal also comes when code sets a different value, so filling in a stored interval
    // marks the dialog as edited until clearEdited is called.
    connect(saveInterval, &QSpinBox::valueChanged, this, [this] { setEdited(); });
    connect(pathBtn, &QPushButton::clicked, this, &logSetupDialog::chooseFolder);
    // Enter in the interval goes on to the batch number.
    connect(saveInterval, &QSpinBox::editingFinished, this, [this] {
        if (saveInterval->hasFocus()) batchNum->setFocus();
    });
    // Nothing in this class writes the folder back to the logger, so a new choice has no effect
    // until the dialog stores it.
    m_folder = svc().logging->deviceLogPath[slot];
}

int logSetupDialog::tagRow(int gridRow) const { return sDataGrid->text(gridRow, 3).toInt(); }

bool logSetupDialog::running() const { return svc().logging->deviceLogActive[m_slot]; }

void logSetupDialog::fillGrid(const QList<int>& rows, int flagColumn) {
    const commsCls& c = *svc().comms;
    sDataGrid->holdDrawing(true);
    sDataGrid->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const int row = rows[i];
        // Devices are counted from 0 in the tag table and shown from 1.
        sDataGrid->setText(i, 0, QString::number(c.tag(tagcol::DeviceIndex, row).toInt() + 1));
        sDataGrid->setCheck(i, 1, c.tag(flagColumn, row).toInt());
        sDataGrid->setText(i, 2, c.tag(tagcol::TagName, row).toString());
        sDataGrid->setText(i, 3, QString::number(row));
    }
    sDataGrid->setLocked(2, true);
    sDataGrid->holdDrawing(false);
}

// Flags are written while the boxes are read. With limit 2 and rows 0, 1 and 3 checked, rows 0 and
// 1 get 1, row 2 gets 0, and row 3 returns -1 with its own flag and those after it left as they
// were. The caller has to handle -1 with that in mind.
int logSetupDialog::applyFlags(int flagColumn, int limit) {
    commsCls& c = *svc().comms;
    int count = 0;
    for (int i = 0; i < sDataGrid->rowCount(); ++i) {
        const int row = tagRow(i);
        if (!sDataGrid->isChecked(i, 1)) {
            c.tag(flagColumn, row) = 0;
            continue;
        }
        // The count goes up here when there is a limit and on the next line when there is none, so
        // a row is counted once.
        if (limit > 0 && ++count > limit) return -1;
        if (limit <= 0) ++count;
        c.tag(flagColumn, row) = 1;
    }
    return count;
}

QString logSetupDialog::startFolder(bool trailingSlash) const {
    // An empty folder and the bare text "Log Files" both stand for the default folder, as in the
    // logger's folderFor. The slash option acts on the default alone; a chosen folder is returned
    // as it is.
    if (m_folder.isEmpty() || m_folder == QLatin1String("Log Files")) {
        QString d = svc().logging->defaultLogFolder();
        if (!trailingSlash && d.endsWith(QLatin1Char('/'))) d.chop(1);
        return d;
    }
    return m_folder;
}

void logSetupDialog::showActive() {
    const loggingCls& g = *svc().logging;
    sDataGrid->setLocked(-1, true);
    saveInterval->setEnabled(false);
    statusPanel->setText(QStringLiteral("Logging Active. File is: ") + svc().fileIo->GetFileName(g.deviceLogFileName[m_slot]));
    // Shows what the running log holds, which may differ from what was typed: startSlot turns an
    // empty batch or lot into ".".
    batchNum->setText(g.deviceBatchNum[m_slot]);
    lotNum->setText(g.deviceLotNum[m_slot]);
    batchNum->setEnabled(false);
    lotNum->setEnabled(false);
}

void logSetupDialog::showInactive() {
    // The box column is opened again, while the tag names stay locked.
    sDataGrid->setLocked(1, false);
    sDataGrid->setLocked(2, true);
    saveInterval->setEnabled(true);
    statusPanel->setText(QStringLiteral("Data Logging Not Active"));
    batchNum->setEnabled(true);
    lotNum->setEnabled(true);
}

void logSetupDialog::chooseFolder() {
    if (running()) {
        note(QStringLiteral("Log Directory"), QStringLiteral("Log directory can not be selected while data logging is active."));
        return;
    }
    const QString chosen = browseForFolder(this, QStringLiteral("Select directory for data storage."), startFolder(m_slot != kSystemLogSlot));
    // Cancelling leaves both the folder and the edited flag untouched.
    if (chosen.isEmpty()) return;
    // The folder is kept with its end slash, so "/data/logs" becomes "/data/logs/".
    m_folder = chosen.endsWith(QLatin1Char('/')) ? chosen : chosen + QLatin1Char('/');
    setEdited();
}

void logSetupDialog::checkAll(bool on, int limit) {
    const commsCls& c = *svc().comms;
    for (int i = 0; i < sDataGrid->rowCount(); ++i) {
        if (!on) {
            sDataGrid->setCheck(i, 1, 0);
            continue;
        }
        // The limit counts grid rows looked at, not boxes set: with limit 10, rows 0 to 9 are
        // tried, and those of a device that is off are passed over and keep their box.
        if (limit > 0 && i >= limit) break;
        if (c.tag(tagcol::DeviceOn, tagRow(i)).toInt() == 1) sDataGrid->setCheck(i, 1, 1);
    }
    setEdited();
}

void logSetupDialog::note(const QString& title, const QString& text) { msgBoxPos(text, msg::Information | msg::OKOnly, title, this); }
