/*
 * Builds and runs a window of four panels for the devices from controllerBank on. buildPanel makes
 * the widgets of panel k and connects them to handlers that add k to controllerBank to find the
 * device. setFormObjects fills the tag lists, and the choice of a tag decides which lines of the
 * panel are visible. A click on a setpoint opens the one shared SetpointEntry over it; its commit
 * runs through SPwrite_Commit to SetpointWriteRule::write, with the row kept in tagText and the
 * old value in comms->previousSP.
 */
#include "thumbnails/frmMainDisplay.h"

#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/scalingCls.h"
#include "core/Failure.h"
#include "core/NameLimits.h"
#include "core/Services.h"
#include "core/StationShell.h"
#include "core/errorCls.h"
#include "core/guiCls.h"
#include "logging/frmDeviceLogSetup.h"
#include "logging/loggingCls.h"
#include "platform/files/Settings.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/NameWidth.h"
#include "platform/widgets/Twips.h"
#include "platform/widgets/WindowFrame.h"
#include "security/securityCls.h"
#include "thumbnails/ClickLabel.h"
#include "thumbnails/ProfileSpInterlock.h"
#include "thumbnails/SetpointEntry.h"
#include "thumbnails/SetpointWriteRule.h"
#include "thumbnails/familyRegisters.h"
#include "thumbnails/frmNotes.h"
#include "thumbnails/thumbTables.h"
#include "security/RightWindows.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

#include <functional>

namespace {
constexpr int kDesignWidthTw = 4590, kDesignHeightTw = 4620;
constexpr int kMonitorOffset = 45;  // offsets 45..59 are monitor points, below are loops' rows

// A step that fails is skipped and the next one runs.
void step(const std::function<void()>& f) {
    // The rest of f is lost when a line in it fails, so work that must survive a failure goes into
    // a step of its own. Calling value() on an empty optional also ends here, as
    // std::bad_optional_access is a std::exception.
    try {
        f();
    } catch (const KestovaError&) {
    } catch (const std::exception&) {
    }
}

QLabel* label(QWidget* parent, const QString& text, const char* colour, bool bold, bool centred = false) {
    auto* l = new QLabel(text, parent);
    // Plain text keeps a name with markup characters from being drawn as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("color: %1;%2").arg(QLatin1String(colour), bold ? QStringLiteral(" font-weight: bold;") : QString()));
    if (centred) l->setAlignment(Qt::AlignCenter);
    return l;
}

QFrame* whiteLine(QWidget* parent, bool horizontal) {
    auto* f = new QFrame(parent);
    f->setStyleSheet(QStringLiteral("background-color: white;"));
    if (horizontal)
        f->setFixedHeight(2);
    else
        f->setFixedWidth(2);
    return f;
}

QWidget* owningWindow(QWidget* fallback) {
    return Services::exists() && svc().shell ? svc().shell->window() : fallback;
}
}  // namespace

// Called from this body because the child widgets are deleted later, in the base class
// destructors, when the handlers of this class have no whole object left to run on.
frmMainDisplay::~frmMainDisplay() { frame::silenceChildren(*this); }

frmMainDisplay::frmMainDisplay() {
    // A closed bank is deleted, not hidden, so a pointer to it is stale after an accepted close.
    setAttribute(Qt::WA_DeleteOnClose);
    frame::set(*this, frame::Close);
    setWindowTitle(QStringLiteral("Device Thumbnails- Bank 1"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    auto* body = new QWidget(this);
    body->setAutoFillBackground(true);
    QPalette pal = body->palette();
    pal.setColor(QPalette::Window, Qt::black);
    body->setPalette(pal);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(buildPanel(0), 0, 0);
    // The panels take the corners of a 3 by 3 grid. The middle column and the middle row hold the
    // white lines, each spanning the full grid.
    grid->addWidget(whiteLine(body, false), 0, 1, 3, 1);
    grid->addWidget(buildPanel(1), 0, 2);
    grid->addWidget(whiteLine(body, true), 1, 0, 1, 3);
    grid->addWidget(buildPanel(2), 2, 0);
    grid->addWidget(buildPanel(3), 2, 2);
    setWidget(body);

    // A child of body, like the panels, so that one entry can be moved over the setpoint of
    // whichever panel was clicked.
    SPwrite = new SetpointEntry(body);
    SPwrite->resize(twips::toPx(900), twips::toPx(315));
    SPwrite->hide();
    // The commit signal carries only the new value, so the old one is kept here for
    // SPwrite_Commit.
    connect(SPwrite, &SetpointEntry::beginEdit, this, [](double before) { svc().comms->previousSP = before; });
    connect(SPwrite, &SetpointEntry::commit, this, &frmMainDisplay::SPwrite_Commit);

    resize(twips::toPx(kDesignWidthTw), twips::toPx(kDesignHeightTw));
    // The design size is only a lower bound: the minimum widths that buildPanel sets for names can
    // make the window larger before it is fixed.
    setFixedSize(size().expandedTo(minimumSizeHint()));
}

QWidget* frmMainDisplay::buildPanel(int k) {
    auto* p = new QWidget;
    auto* v = new QVBoxLayout(p);
    v->setContentsMargins(3, 3, 3, 3);
    v->setSpacing(1);
    Clabel[k] = label(p, QStringLiteral("Name"), "white", false, true);
    DeviceSelect[k] = new QComboBox(p);
    DeviceSelect[k]->setEditable(false);
    // Any device name and any tag name of the list shows whole, whatever its letters: the
    // window is as wide as they need.
    Clabel[k]->setMinimumWidth(namewidth::px(Clabel[k]->fontMetrics(), namelimits::kDevice) + 4);
    // The style is asked for the width of the whole box, because the frame and the arrow take room
    // besides the text.
    QStyleOptionComboBox opt;
    opt.initFrom(DeviceSelect[k]);
    const QFontMetrics fm = DeviceSelect[k]->fontMetrics();
    const QSize tagName(namewidth::px(fm, namelimits::kTag), fm.height());
    DeviceSelect[k]->setMinimumWidth(DeviceSelect[k]->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, tagName, DeviceSelect[k]).width());
    pvCaption[k] = label(p, QStringLiteral("Actual:"), "red", true);
    tempPV[k] = label(p, QStringLiteral("N/A"), "red", true, true);
    spCaption[k] = label(p, QStringLiteral("Setpoint:"), "lime", true);
    tempSP[k] = new ClickLabel(QStringLiteral("N/A"), p);
    tempSP[k]->setTextFormat(Qt::PlainText);
    tempSP[k]->setStyleSheet(QStringLiteral("color: lime; font-weight: bold;"));
    tempSP[k]->setAlignment(Qt::AlignCenter);
    schedCaption[k] = label(p, QStringLiteral("Sched is:"), "yellow", false);
    segCaption[k] = label(p, QStringLiteral("Cur Segment ="), "white", false);
    currSeg[k] = label(p, QStringLiteral("End"), "white", false);
    genNotesBtn[k] = new QPushButton(QStringLiteral("General Notes"), p);
    servNotesBtn[k] = new QPushButton(QStringLiteral("Service Notes"), p);
    logBtn[k] = new QPushButton(QStringLiteral("Logging"), p);
    // Fills the button from its palette, which is where setLogColour puts the logging colour.
    logBtn[k]->setAutoFillBackground(true);

    auto* values = new QGridLayout;
    values->addWidget(pvCaption[k], 0, 0);
    values->addWidget(tempPV[k], 0, 1);
    values->addWidget(spCaption[k], 1, 0);
    values->addWidget(tempSP[k], 1, 1);
    auto* seg = new QHBoxLayout;
    seg->addWidget(segCaption[k]);
    seg->addWidget(currSeg[k], 1);
    auto* notes = new QHBoxLayout;
    notes->addWidget(genNotesBtn[k]);
    notes->addWidget(servNotesBtn[k]);
    v->addWidget(Clabel[k]);
    v->addWidget(DeviceSelect[k]);
    v->addLayout(values);
    v->addWidget(schedCaption[k]);
    v->addLayout(seg);
    v->addLayout(notes);
    v->addWidget(logBtn[k]);
    v->addStretch(1);

    // A choice in code or by the user; the user choosing the same tag again counts too.
    connect(DeviceSelect[k], &QComboBox::currentIndexChanged, this, [this, k](int index) {
        // An index of -1 means that no tag is chosen, so there is nothing to show or hide.
        if (index >= 0) DeviceSelect_Click(k);
    });
    // When the user picks a different tag both signals fire and the handler runs twice. That does
    // no harm while it only derives visibility from the chosen row; keep it repeatable.
    connect(DeviceSelect[k], &QComboBox::activated, this, [this, k] { DeviceSelect_Click(k); });
    connect(tempSP[k], &ClickLabel::clicked, this, [this, k] { tempSP_Click(k); });
    connect(logBtn[k], &QPushButton::clicked, this, [this, k] { logBtn_Click(k); });
    connect(genNotesBtn[k], &QPushButton::clicked, this, [this, k] { notesBtn_Click(k, false); });
    connect(servNotesBtn[k], &QPushButton::clicked, this, [this, k] { notesBtn_Click(k, true); });
    for (QPushButton* b : {genNotesBtn[k], servNotesBtn[k], logBtn[k]})
        connect(b, &QPushButton::released, this, &frmMainDisplay::dropFocus);
    return p;
}

QString frmMainDisplay::settingsSection() const {
    // The number is the first device index, not a count of banks: the bank that starts at device 4
    // uses "Bank 4".
    return QStringLiteral("ControlBanks\\Bank ") + QString::number(controllerBank);
}

void frmMainDisplay::placeFromSettings() {
    // Without a main window the position is worked out for an assumed area of 1024 by 768 pixels.
    QMdiArea* area = Services::exists() && svc().shell ? svc().shell->childArea() : nullptr;
    const QSize client = area ? area->viewport()->size() : QSize(1024, 768);
    // A missing entry and one that is not a number both fall back to the default.
    auto stored = [this](const char* key, double def) {
        bool ok = false;
        const float v = settings::text(settingsSection(), QLatin1String(key)).toFloat(&ok);
        return ok ? double(v) : def;
    };
    // The sum is done in twips, the unit of the stored values: an area 15000 wide and a window
    // 4590 wide give a left edge of 5205.
    const double left = stored("MainLeft", (twips::fromPx(client.width()) - twips::fromPx(width())) / 2);
    const double top = stored("MainTop", (twips::fromPx(client.height()) - twips::fromPx(height())) / 2);
    // Only the corner of the returned rectangle is used, so the fixed size of the window stays.
    move(settings::inside(QRect(QPoint(twips::toPx(left), twips::toPx(top)), size()), client).topLeft());
}

int frmMainDisplay::selectedRow(int panel) const {
    const QComboBox* c = DeviceSelect.at(static_cast<size_t>(panel));
    if (c->currentIndex() < 0) return -1;
    bool ok = false;
    // The item data holds the table row that setFormObjects stored. The list index can not stand
    // in for it, since the list leaves out rows.
    const int r = c->currentData().toInt(&ok);
    return ok ? r : -1;
}

// Not wrapped in step(): an error leaves the loop at once, and the panels after the failing one
// stay unfilled.
void frmMainDisplay::setFormObjects() {
    using namespace tagcol;
    const ctrlDataCls& ctrl = *svc().ctrlData;
    for (int k = 0; k < 4; ++k) {
        const int16_t d = thumbtab::device(controllerBank + k);
        const bool on = ctrl.controllerOn[d];
        Clabel[k]->setText(on ? ctrl.deviceNames[d] : QStringLiteral("Device Not Enabled"));
        schedCaption[k]->setVisible(on);
        segCaption[k]->setVisible(on);
        currSeg[k]->setVisible(on);

        QComboBox* list = DeviceSelect[k];
        {
            // Adding the first item to an empty box selects it, which would run DeviceSelect_Click
            // on a half-filled list. The blocker holds the signals back until the list is
            // complete.
            const QSignalBlocker quiet(list);
            list->clear();
            const int first = ctrl.valPos[d];
            for (int r = first; r < first + kTagsPerDevice; ++r) {
                const int o = r - first;
                // Loop rows come in threes, so offsets 0, 3, 6 up to 42 are listed and 1 or 2 are
                // not; from 45 on every offset is a candidate.
                const bool listed = o >= kMonitorOffset || o % 3 == 0;  // loops' PV rows and monitor points
                const QString name = thumbtab::cell(TagName, r).toString();
                // A cell that gives no number yields an empty optional, which is not equal to 1.0,
                // so its row is left out.
                if (listed && thumbtab::number(thumbtab::cell(DeviceOn, r)) == 1.0 && !name.isEmpty()) list->addItem(name, r);
            }
            // Undoes the automatic selection, so that choosing index 0 after the blocker is gone
            // is a real change and emits the signal.
            list->setCurrentIndex(-1);
        }
        if (list->count() > 0) list->setCurrentIndex(0);  // runs the tag choice

        // Must follow the tag choice above: DeviceSelect_Click shows both labels for a loop's tag
        // and would undo the hiding.
        if (family::hasNoThumbnailSetpoint(ctrl.controllerType[d])) {
            spCaption[k]->hide();
            tempSP[k]->hide();
        }
    }
}

void frmMainDisplay::DeviceSelect_Click(int k) {
    step([&] {
        const int16_t d = thumbtab::device(controllerBank + k);
        // With valPos at 60, row 104 is still a loop's row and row 105 is the first monitor point.
        // No choice (-1) counts as a loop, so the lines are shown.
        const bool monitor = selectedRow(k) > svc().ctrlData->valPos[d] + kMonitorOffset - 1;
        for (QWidget* w : {static_cast<QWidget*>(spCaption[k]), static_cast<QWidget*>(tempSP[k]),
                           static_cast<QWidget*>(schedCaption[k]), static_cast<QWidget*>(segCaption[k]),
                           static_cast<QWidget*>(currSeg[k])})
            w->setVisible(!monitor);
    });
}

// Opens the shared entry over the panel's setpoint. The device, the chosen tag and the interlock
// are tested first, and each can end the call. After that every preparation has its own step, so
// one table cell that can not be read does not keep the entry from opening.
void frmMainDisplay::tempSP_Click(int k) {
    using namespace tagcol;
    int16_t d = 0;
    int r = -1;
    try {
        d = thumbtab::device(controllerBank + k);
        if (family::hasNoThumbnailSetpoint(svc().ctrlData->controllerType[d])) return;
        r = selectedRow(k);
        // Leaves when no tag is chosen or when the tag is a monitor point, which has no setpoint
        // row.
        if (r < 0 || r > svc().ctrlData->valPos[d] + kMonitorOffset - 1) return;
    } catch (const KestovaError&) {
        return;
    }
    // Three rows make a loop, counted from 0: row 6 of device 0 gives (6 - 0) / 3 = 2.
    if (!ProfileSpInterlock::allowed(d, static_cast<int16_t>((r - d * kTagsPerDevice) / 3), this)) return;

    // The setpoint stands in the row after the loop's listed row, so list row 6 is edited through
    // row 7.
    const int sp = r + 1;
    step([&] {
        // Over the value it edits: centred on it (the entry is 120 twips wider on each side of
        // a label of the original width), top to top.
        const QPoint at = tempSP[k]->mapTo(widget(), QPoint(0, 0));
        SPwrite->move(at.x() + (tempSP[k]->width() - SPwrite->width()) / 2, at.y());
    });
    // Decimals come before the limits and the limits before open(), because the spin box rounds
    // its limits to the decimals in force and clamps the value to the limits in force.
    step([&] {
        SPwrite->setDecimals(scalingCls::retAstrelDecPos(thumbtab::number(thumbtab::cell(ScaleFactor, sp)).value_or(0)));
    });
    // A limit that can not be read raises inside its step and leaves the entry's present bound.
    step([&] { SPwrite->setMinimum(thumbtab::number(thumbtab::cell(LowLimit, sp)).value()); });
    step([&] { SPwrite->setMaximum(thumbtab::number(thumbtab::cell(HighLimit, sp)).value()); });
    // The entry's own value stands in when the live value can not be read.
    double value = SPwrite->value();
    step([&] { value = thumbtab::number(thumbtab::cell(LiveValue, sp)).value(); });
    step([&] { SPwrite->tagText = QString::number(sp); });
    step([&] { SPwrite->open(value); });
}

// Rebuilds the target from tagText alone: the row divided by the rows per device gives the device.
// previousSP is already set, since the entry emits beginEdit before commit.
void frmMainDisplay::SPwrite_Commit(double value) {
    bool ok = false;
    const int r = SPwrite->tagText.toInt(&ok);
    if (!ok || r < 0) return;
    SetpointWriteRule::write(static_cast<int16_t>(r / kTagsPerDevice), r, value, svc().comms->previousSP, this);
}

void frmMainDisplay::setLogColour(int panel, bool logging) {
    QPushButton* b = logBtn.at(static_cast<size_t>(panel));
    const QColor want = logging ? QColor(0, 255, 0) : QApplication::palette().color(QPalette::Button);
    // Returns early on the same colour, so repeated calls cost no palette change or repaint.
    if (b->palette().color(QPalette::Button) == want) return;
    QPalette pal = b->palette();
    pal.setColor(QPalette::Button, want);
    b->setPalette(pal);
}

// Focus goes to a caption, which does nothing with keys, so a later press of the space bar does
// not push the button again. setFocus works whatever the focus policy of the label is.
void frmMainDisplay::dropFocus() { pvCaption[0]->setFocus(Qt::OtherFocusReason); }

void frmMainDisplay::logBtn_Click(int k) {
    Services& s = svc();
    if (!s.comms->allDevicesScanned()) return;
    dropFocus();
    step([&] {
        if (!s.security->CheckUserLevel(27)) return;
        const int16_t d = thumbtab::device(controllerBank + k);
        // Stored before the dialog is built, as the dialog is given only its owner and not the
        // device.
        s.logging->logSetupDevNum = d;
        frmDeviceLogSetup dlg(owningWindow(this));
        rightwindows::opened(&dlg, 27);
        dlg.setWindowTitle(QStringLiteral("Logging Setup for ") + s.ctrlData->deviceNames[d]);
        dlg.exec();
    });
}

// Unlike the logging button, which skips a failure silently, this one tells the user about a
// KestovaError.
void frmMainDisplay::notesBtn_Click(int k, bool service) {
    try {
        frmNotes::openFor(controllerBank + k, service ? frmNotes::Kind::Service : frmNotes::Kind::General, owningWindow(this));
    } catch (const KestovaError& e) {
        // The description and the kind go in with one arg call, so a "%3" inside the description
        // is not taken for a placeholder.
        msg::box(QStringLiteral("Error %1 = %2. Error opening %3 notes file!\r\nPlease contact factory with this error.")
                     .arg(e.failure().number)
                     .arg(e.failure().description, service ? QStringLiteral("service") : QStringLiteral("general")),
                 msg::Critical | msg::OKOnly);
    }
}

void frmMainDisplay::closeEvent(QCloseEvent* e) {
    // An accepted close deletes the window, which must not happen while the refresh is still
    // working on it.
    if (Services::exists() && svc().gui->updateInProgress) {
        e->ignore();
        return;
    }
    if (Services::exists()) {
        // Storing the place and enabling the menu item are separate steps, so a failure to store
        // does not leave the item disabled.
        step([&] {
            // Written in twips, the unit placeFromSettings expects.
            settings::setText(settingsSection(), QStringLiteral("MainLeft"), twips::text(x()));
            settings::setText(settingsSection(), QStringLiteral("MainTop"), twips::text(y()));
        });
        step([&] {
            if (!svc().shell || controllerBank < 0 || controllerBank % 4 != 0) return;
            // Banks start at multiples of four: first device 4 gives 4 / 4 + 1 = 2, so
            // "mnuAddBank2" is enabled again.
            if (QAction* a = svc().shell->menuItem(QStringLiteral("mnuAddBank%1").arg(controllerBank / 4 + 1)))
                a->setEnabled(true);
        });
    }
    QMdiSubWindow::closeEvent(e);
    e->accept();
}
