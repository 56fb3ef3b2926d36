/*
 * Takes one line of text from an operator and adds it to the running system log. The way in is
 * open, which checks the right and the log, then finds or makes the window in the given area. The
 * window is not modal, so the log can stop while it is open, and ok therefore tests for it again
 * before writing. Closing destroys the window, so a pointer returned by open is good only until
 * then.
 */
#include "logging/frmOpMessage.h"

#include "core/MMsgBoxPos.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "logging/loggingCls.h"
#include "platform/widgets/Latin1Guard.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/WindowFrame.h"
#include "security/securityCls.h"
#include "security/RightWindows.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

frmOpMessage::frmOpMessage() {
    setObjectName(QStringLiteral("frmOpMessage"));
    setWindowTitle(QStringLiteral("System Operator Message"));
    setAttribute(Qt::WA_DeleteOnClose);
    frame::set(*this, frame::Close, frame::Border::Fixed);
    auto* body = new QWidget(this);
    auto* lay = new QHBoxLayout(body);
    auto* frame = new QGroupBox(QStringLiteral("Enter Operator Message For System Data File:"), body);
    auto* fl = new QVBoxLayout(frame);
    operatorMessageToFile = new QLineEdit(frame);
    operatorMessageToFile->setMaxLength(58);
    // A comma or line break would split the row into more columns than its header.
    operatorMessageToFile->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^,\\r\\n]*")), operatorMessageToFile));
    latin1::guard(operatorMessageToFile);
    fl->addWidget(operatorMessageToFile);
    lay->addWidget(frame, 1);
    auto* buttons = new QVBoxLayout;
    OKButton = new QPushButton(QStringLiteral("OK"), body);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), body);
    OKButton->setDefault(true);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    buttons->addStretch();
    lay->addLayout(buttons);
    setWidget(body);
    connect(OKButton, &QPushButton::clicked, this, &frmOpMessage::ok);
    // Enter in the field is connected on its own, since a button's default flag works only in a
    // dialog.
    connect(operatorMessageToFile, &QLineEdit::returnPressed, this, &frmOpMessage::ok);
    connect(CancelButton, &QPushButton::clicked, this, &QWidget::close);
}

frmOpMessage* frmOpMessage::open(QMdiArea* area) {
    Services& s = svc();
    if (!s.security->CheckUserLevel(73)) return nullptr;
    if (!s.logging->deviceLogActive[kSystemLogSlot]) {
        msg::box(QStringLiteral("System Data Logging must be active to write\r\noperator messages to file."), msg::Information | msg::OKOnly);
        return nullptr;
    }
    // The loop below sets w at each step, so it ends as the open window or, when no subwindow is
    // of this kind, as null. With no area there is nothing to look through, and a new window is
    // made.
    frmOpMessage* w = nullptr;
    if (area)
        for (QMdiSubWindow* sub : area->subWindowList())
            if ((w = qobject_cast<frmOpMessage*>(sub))) break;
    if (!w) {
        w = new frmOpMessage;
        if (area) area->addSubWindow(w);
        // The size has to be settled before the window is centred: 400 wide in an area of 1000
        // gives x = 300.
        w->adjustSize();
        if (area) {
            const QSize c = area->viewport()->size();
            w->move((c.width() - w->width()) / 2, (c.height() - w->height()) / 2);
        }
    }
    w->show();
    rightwindows::opened(w, 73);
    w->raise();
    w->operatorMessageToFile->clear();
    w->operatorMessageToFile->setFocus();
    return w;
}

void frmOpMessage::ok() {
    Services& s = svc();
    loggingCls& g = *s.logging;
    const QString title = QStringLiteral("Operator Event");
    if (!g.deviceLogActive[kSystemLogSlot]) {
        msgBoxPos(QStringLiteral("Data log must be active before operator events\r\ncan be written to file!"), msg::Information | msg::OKOnly, title, this);
        return;
    }
    const QString text = operatorMessageToFile->text();
    // The validator lets an empty field through, so it is caught here.
    if (text.isEmpty()) {
        msgBoxPos(QStringLiteral("Operator event field is empty!\r\nPlease enter operator event text."), msg::Information | msg::OKOnly, title, this);
        close();
        return;
    }
    const QString action = QStringLiteral("Operator message -") + text + QStringLiteral(" -written to data file ") +
                           s.fileIo->GetTheBase(g.deviceLogFileName[kSystemLogSlot]);
    // A refusal keeps the window and its text, so the operator can try again; an empty text, by
    // contrast, closes the window.
    if (!s.security->validateUser(73, QStringLiteral("System"), action)) return;
    g.writeMainLogFile(kSystemLogSlot, text, QStringLiteral("."), QStringLiteral("."));
    operatorMessageToFile->clear();
    close();
}
