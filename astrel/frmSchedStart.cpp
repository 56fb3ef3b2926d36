/*
 * Builds the small form for start stage, batch and lot, and turns a press of its start button into
 * a two-entry write queue. startSchedule passes its checks in a fixed order: device index, write
 * path ready, user right. It then fills the write arrays shared through svc().comms and hands them
 * to the sender given at construction. The marker row and accept() come only after that sender
 * returns true, so an earlier exit keeps the form and its input.
 */
#include "astrel/frmSchedStart.h"

#include "astrel/AstrelFaceRules.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/MMsgBoxPos.h"
#include "core/Services.h"
#include "logging/loggingCls.h"
#include "platform/widgets/Latin1Guard.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/WindowFrame.h"
#include "security/securityCls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

frmSchedStart::frmSchedStart(QWidget* owner, QueueSender send, MarkerRowWriter markerRow)
    : QDialog(owner),
      m_send(std::move(send)),
      m_markerRow(std::move(markerRow)) {
    setObjectName(QStringLiteral("frmSchedStart"));
    frame::set(*this, frame::none());
    setWindowTitle(QStringLiteral("Start Schedule"));
    setModal(true);
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("Start Schedule On Stage #")), 0, 0);
    startStageX1 = new QSpinBox;
    startStageX1->setRange(1, 99);
    startStageX1->setValue(1);
    startStageX1->installEventFilter(this);
    g->addWidget(startStageX1, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Batch #:")), 1, 0);
    batchTxt = new QLineEdit;
    g->addWidget(batchTxt, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Lot #:")), 2, 0);
    TruckTxt = new QLineEdit;
    g->addWidget(TruckTxt, 2, 1);
    // Both go into the device's data file.
    latin1::guard(batchTxt);
    latin1::guard(TruckTxt);
    auto* b = new QHBoxLayout;
    startSchedBtn = new QPushButton(QStringLiteral("Start Schedule"));
    cancelSchedBtn = new QPushButton(QStringLiteral("Cancel"));
    startSchedBtn->setAutoDefault(false);
    // Enter in a text field clicks the default button, so it cancels and cannot start a run by
    // accident.
    cancelSchedBtn->setDefault(true);
    b->addWidget(startSchedBtn);
    b->addWidget(cancelSchedBtn);
    g->addLayout(b, 3, 0, 1, 2);
    connect(startSchedBtn, &QPushButton::clicked, this, &frmSchedStart::startSchedule);
    // Names the base class because the override below does nothing; a plain reject() would leave
    // the dialog open.
    connect(cancelSchedBtn, &QPushButton::clicked, this, [this] { QDialog::reject(); });
}

bool frmSchedStart::eventFilter(QObject* o, QEvent* e) {
    if (o == startStageX1 && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Returning true swallows the key. Passed on, Enter would reach the dialog and click
        // Cancel, the default button.
        if (key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter) {
            batchTxt->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void frmSchedStart::reject() {}  // only its two buttons close it

void frmSchedStart::startSchedule() {
    Services& s = svc();
    if (curAdd < 0 || curAdd >= kDevices) return;
    if (!s.comms->canWriteNow()) {  // nothing audited that is not sent; the dialog stays as typed
        msgBoxPos(astrel::notSentText(), msg::Information | msg::OKOnly, QString(), this);
        return;
    }
    const QString action = QStringLiteral("Started schedule ") + astrel::recordField(schedToStart);
    if (!s.security->validateUser(11, s.ctrlData->deviceNames[curAdd], action)) return;
    // Typed commas and line breaks would split the data-file row.
    auto field = [](const QString& typed) {
        // An empty entry becomes ".", so the batch and lot fields of the marker row are not blank.
        const QString f = astrel::recordField(typed);
        return f.isEmpty() ? QStringLiteral(".") : f;
    };
    const QString batch = field(batchTxt->text()), lot = field(TruckTxt->text());
    // The stage goes in ahead of the run command. With the default registers and stage 3 typed,
    // the queue is register 15 = 3, then register 16 = 8.
    s.comms->writeRegister[0] = static_cast<int16_t>(profStartStep);
    s.comms->writeValue[0] = static_cast<int16_t>(startStageX1->value());
    s.comms->writeRegister[1] = static_cast<int16_t>(profStartReg);
    s.comms->writeValue[1] = static_cast<int16_t>(profStartVal);
    if (!m_send || !m_send(2, action)) return;  // told by the sender; the dialog stays open as typed
    // The row is optional: with no running log for this device or no writer set, the dialog still
    // closes as started.
    if (s.logging->deviceLogActive[curAdd] && m_markerRow)
        m_markerRow(static_cast<int16_t>(curAdd),
                    QStringLiteral("Schedule ") + astrel::recordField(schedToStart) + QStringLiteral(" started by user ") +
                        astrel::recordField(s.security->CurUserFullName),
                    batch, lot);
    accept();
}
