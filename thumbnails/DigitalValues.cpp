/*
 * Shows live tag values in a grid and turns a double click on a setpoint into a write to its
 * controller. A one-second timer has the model copy fresh values, but skips its turn while a cell
 * is open. A double click records the grid row, tag row and shown text in m_clickedRow, m_tagRow
 * and m_shownValue, passes the interlock if the family needs one, and opens the cell. The typed
 * text comes back through the model's valueEdited signal, and endEdit hands it to
 * SetpointWriteRule once the editor has closed.
 */
#include "thumbnails/DigitalValues.h"

#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Clock.h"
#include "core/Failure.h"
#include "core/MMsgBoxPos.h"
#include "core/NameLimits.h"
#include "core/PrintChoice.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "platform/peripherals/Printing.h"
#include "platform/widgets/GridFit.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/NameWidth.h"
#include "platform/widgets/SnapBackSize.h"
#include "platform/widgets/Twips.h"
#include "platform/widgets/WindowFrame.h"
#include "security/securityCls.h"
#include "thumbnails/DigitalValuesModel.h"
#include "thumbnails/ProfileSpInterlock.h"
#include "thumbnails/SetpointCellDelegate.h"
#include "thumbnails/SetpointWriteRule.h"
#include "thumbnails/familyRegisters.h"
#include "thumbnails/thumbTables.h"

#include <QHeaderView>
#include <QPrinter>
#include <QResizeEvent>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
constexpr int kMinWidthTw = 4200, kMinHeightTw = 3465;
constexpr int kNameWidth = 20, kValueWidth = 9;  // grid column units: characters
constexpr int kRowUnits = 11;                     // grid row-height units: points
const QString kKey = QStringLiteral("DigtialValues - ");
}  // namespace

DigitalValues::DigitalValues()
    : MdiChild(QStringLiteral("System Digital Values"), QStringLiteral("digitalValues"), QStringLiteral("mnuDigValues"),
               QStringLiteral("DigtialValues - Form_QueryUnload")) {
    frame::set(*this, frame::Close | frame::Minimise);
    new SnapBackSize(this, QSize(twips::toPx(kMinWidthTw), twips::toPx(kMinHeightTw)));
    auto* body = new QWidget(this);
    Toolbar1 = new QToolBar(body);
    QAction* print = Toolbar1->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("Print"));
    print->setToolTip(QStringLiteral("Print Digital Values"));
    connect(print, &QAction::triggered, this, [this] {
        if (!svc().security->CheckUserLevel(45)) return;
        printDigiGrid();
    });

    model = new DigitalValuesModel(this);
    digiGrid = new QTableView(body);
    digiGrid->setModel(model);
    m_delegate = new SetpointCellDelegate(digiGrid);
    digiGrid->setItemDelegateForColumn(1, m_delegate);
    // Keys and clicks start no edit by themselves. openCell calls edit() directly, which ignores
    // these triggers but still needs the editable flag from the model.
    digiGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    digiGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    digiGrid->verticalHeader()->hide();
    const QFontMetrics fm = digiGrid->fontMetrics();
    digiGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Points become pixels by 4/3, as at 96 dpi: 11 points are 14.67, rounded to 15. The font
    // height plus 2 wins when it is larger, so big fonts are not clipped.
    digiGrid->verticalHeader()->setDefaultSectionSize(qMax(qRound(kRowUnits * 4.0 / 3.0), fm.height() + 2));
    digiGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Any tag name shows whole, whatever its letters; the window opens wide enough for both columns.
    digiGrid->setColumnWidth(0, std::max(kNameWidth * fm.averageCharWidth(), namewidth::px(fm, namelimits::kTag)) + 8);
    digiGrid->setColumnWidth(1, kValueWidth * fm.averageCharWidth() + 8);
    gridfit::showAllColumns(*digiGrid);
    connect(digiGrid, &QTableView::doubleClicked, this, &DigitalValues::digiGrid_DblClick);
    // Closing the editor locks the row again; otherwise cellOpen() would stay true and
    // Timer1_Timer would go on skipping its refresh.
    connect(m_delegate, &QAbstractItemDelegate::closeEditor, this, [this] { model->setOpenRow(-1); });
    // Only the cell the double click opened is ever written, with its own row and shown value,
    // taken now: a double click elsewhere may already be on its way. The write runs once the
    // editor has closed, so its dialogs never open inside the editor's events.
    connect(model, &DigitalValuesModel::valueEdited, this, [this](int row, const QString& text) {
        if (row != m_clickedRow || m_tagRow < 0) return;
        QTimer::singleShot(0, this, [this, r = m_tagRow, old = m_shownValue, text] { endEdit(r, old, text); });
    });

    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(Toolbar1);
    v->addWidget(digiGrid, 1);
    setWidget(body);

    // A failed listing does not stop the window from opening: it is logged, the rows found so far
    // stay, and the timer still starts for them.
    try {
        model->build();
    } catch (const KestovaError& e) {
        logFailure("Form_Load", e.failure());
    }
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &DigitalValues::Timer1_Timer);
    Timer1.start();
}

// Without the services there is no log to write to, so the failure is dropped and svc() is not
// called.
void DigitalValues::logFailure(const char* operation, const Failure& f) {
    if (Services::exists()) svc().error->writeErrorLog(kKey + QLatin1String(operation), f);
}

bool DigitalValues::cellOpen() const { return model->openRow() >= 0; }

void DigitalValues::Timer1_Timer() {
    // A refresh during an edit could make the view reload the editor over what is being typed, so
    // the values stand still until the row is locked again.
    if (cellOpen() || model->rowCount() == 0) return;
    try {
        model->refresh();
    } catch (const KestovaError& e) {
        logFailure("Timer1_Timer", e.failure());
    }
}

void DigitalValues::digiGrid_DblClick(const QModelIndex& index) {
    if (!index.isValid()) return;
    try {
        const DigitalValuesModel::Row& row = model->row(index.row());
        // The three members are set before any check because openCell and the valueEdited handler
        // work from them, not from the index.
        m_clickedRow = index.row();
        m_tagRow = row.tagRow;
        m_shownValue = row.shown;
        const auto device = static_cast<int16_t>(m_tagRow / kTagsPerDevice);
        // Tags come in threes per loop, so offset 7 within the device gives loop 2. The editable
        // offsets 1 to 43 give loops 0 to 14; the cap only takes effect from offset 45 up, where
        // rows are not editable and the loop goes unused.
        const auto loop = static_cast<int16_t>(qMin((m_tagRow - device * kTagsPerDevice) / 3, 14));
        if (!row.editable) {
            lockGrid();
            return;
        }
        // Three families must pass the profile interlock first; any other kind opens its cell at
        // once.
        switch (family::of(svc().ctrlData->controllerType.at(size_t(device)))) {
            case family::Kind::Astrel: profAstrelSpChange(device, loop); break;
            case family::Kind::TSeries: profTSeriesSpChange(device); break;
            case family::Kind::QuillonSV: profQuillonSVSpChange(device); break;
            default: openCell(); break;
        }
    } catch (const KestovaError& e) {
        logFailure("digiGrid_DblClick", e.failure());
    } catch (const std::out_of_range&) {
        // The model's row() uses at(), which raises a standard exception and not a KestovaError,
        // so it is turned into a Failure here to reach the same log.
        logFailure("digiGrid_DblClick", Failure{failure::SubscriptOutOfRange, QStringLiteral("Subscript out of range")});
    }
}

// Device and loop only select the interlock words. The cell that opens is the one in m_clickedRow,
// so a double click must have set that before this is called.
void DigitalValues::profAstrelSpChange(int16_t device, int16_t loop) {
    if (ProfileSpInterlock::allowed(device, loop, this))
        openCell();
    else
        lockGrid();
}

// The loop does not matter to these two families: their whole profile locks the setpoint.
void DigitalValues::profTSeriesSpChange(int16_t device) { profAstrelSpChange(device, 0); }
void DigitalValues::profQuillonSVSpChange(int16_t device) { profAstrelSpChange(device, 0); }

void DigitalValues::openCell() {
    if (m_clickedRow < 0) return;
    // The row must be opened before edit(): the model marks a value cell editable only in its open
    // row, and the view refuses to edit a cell without that flag.
    model->setOpenRow(m_clickedRow);
    const QModelIndex cell = model->index(m_clickedRow, 1);
    digiGrid->setCurrentIndex(cell);
    digiGrid->edit(cell);
}

void DigitalValues::lockGrid() {
    // Emitting closeEditor without commitData discards the typed text, so nothing reaches setData.
    // The model is locked below as well, for the case where no editor was open.
    if (QWidget* editor = digiGrid->indexWidget(digiGrid->currentIndex())) emit m_delegate->closeEditor(editor);
    model->setOpenRow(-1);
}

// Takes the tag row and shown text as arguments because the members may already belong to a later
// double click. Text that is not a number is logged and nothing is written.
void DigitalValues::endEdit(int r, const QString& shown, const QString& text) {
    const auto d = static_cast<int16_t>(r / kTagsPerDevice);
    const auto v = thumbtab::number(text);
    if (!v) {
        logFailure("digiGrid_EditMode", Failure{failure::TypeMismatch, QStringLiteral("Type mismatch")});
        return;
    }
    const auto old = thumbtab::number(shown);
    // Compared as numbers, not as text, so retyping 50 as 50.0 causes no write. If the shown text
    // was not a number, the write goes ahead with 0 as the old value.
    if (old && *old == *v) return;  // the value it showed: nothing changed
    // Audited as the grid shows them: the tag's name, the value the cell showed, the value typed.
    const QString audit = SetpointWriteRule::auditText(thumbtab::cell(tagcol::TagName, r).toString(), shown, text);
    SetpointWriteRule::write(d, r, *v, old.value_or(0), this, audit);
}

void DigitalValues::printDigiGrid() {
    if (model->rowCount() == 0) {
        msgBoxPos(QStringLiteral("There are no digital values to print!"), msg::Information | msg::OKOnly,
                  QStringLiteral("Print Digital Values"), this);
        return;
    }
    std::unique_ptr<QPrinter> printer = choosePrinter(this, QString());
    // No printer chosen means the user backed out, so this ends without a message or a log entry.
    if (!printer) return;
    printing::Table t;
    t.jobName = QStringLiteral("System Digital Values Printout");
    t.headers = {QStringLiteral("Tagname"), QStringLiteral("Value")};
    t.widthsInChars = {kNameWidth * 2, kValueWidth * 2};
    t.landscape = printer->pageLayout().orientation() == QPageLayout::Landscape;
    // Rows are gathered after the printer is chosen and take the text the grid shows, not a fresh
    // reading of the tag table.
    for (int r = 0; r < model->rowCount(); ++r) t.rows << QStringList{model->row(r).name, model->row(r).shown};
    if (!printing::printTableCopies(*printer, t, [] { return QStringLiteral("Current System Digital Values on ") + clockx::nowAtText(); }))
        logFailure("printDigiGrid", Failure{failure::DeviceIO, QStringLiteral("Device I/O error")});
}
