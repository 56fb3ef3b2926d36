/*
 * Shows the program's title and version beside a picture that paintEvent draws straight onto the
 * dialog, and can start an external system-information program. Layout and painting share the same
 * measures in twips, so a change to the picture's size has to be made in both.
 */
#include "app/frmAbout.h"

#include "app/frmSplash.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/Twips.h"
#include "platform/widgets/WindowFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

frmAbout::frmAbout(QWidget* owner)
    : QDialog(owner) {
    setObjectName(QStringLiteral("frmAbout"));
    frame::set(*this, frame::none(), frame::Border::Fixed);
    setWindowTitle(QStringLiteral("About BRK Kestova"));
    setFixedSize(twips::toPx(5865), twips::toPx(3630));
    // The picture fills the top left; the title and version stand beside it, the buttons
    // below the engraved rule.
    auto* outer = new QVBoxLayout(this);
    // The left and top margins are zero so that the layout starts at the same corner as the
    // painted picture.
    outer->setContentsMargins(0, 0, twips::toPx(120), twips::toPx(90));
    auto* top = new QHBoxLayout;
    // Reserves the picture's width, 3780, plus a gap of 120. At 15 twips to the pixel that is 252
    // + 8, so the texts start at 260 pixels. The first number must match the width in paintEvent.
    top->addSpacing(twips::toPx(3780) + twips::toPx(120));
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, twips::toPx(120), 0, 0);
    lblTitle = new QLabel(QStringLiteral("BRK Kestova"), this);
    QFont f = lblTitle->font();
    f.setPointSize(f.pointSize() + 3);
    f.setBold(true);
    lblTitle->setFont(f);
    lblTitle->setWordWrap(true);
    lblVersion = new QLabel(frmSplash::versionText(), this);
    lblVersion->setWordWrap(true);
    texts->addWidget(lblTitle);
    texts->addWidget(lblVersion);
    texts->addStretch(1);
    top->addLayout(texts, 1);
    auto* topBox = new QWidget(this);
    // The same height as the painted picture, which keeps the buttons below it. The box paints no
    // background of its own, so the picture shows through.
    topBox->setFixedHeight(twips::toPx(2970));
    topBox->setLayout(top);
    outer->addWidget(topBox);
    outer->addStretch(1);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    cmdOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    outer->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);  // Esc rejects, which closes it too
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);
    // The dialog deletes itself on closing, so it must be created with new and not used
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
}

void frmAbout::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect pic(0, 0, twips::toPx(3780), twips::toPx(2970));
    QLinearGradient grad(pic.topLeft(), pic.bottomRight());
    grad.setColorAt(0, QColor(0x12, 0x3a, 0x6b));
    grad.setColorAt(1, QColor(0x06, 0x14, 0x2a));
    p.fillRect(pic, grad);
    p.setPen(Qt::white);
    QFont f = font();
    f.setPointSize(18);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pic, Qt::AlignCenter, QStringLiteral("BRK\nKestova"));
    // The engraved rule across the full width.
    const int y = twips::toPx(2955);
    // A grey line with a white one just below it looks engraved. It lies at 2955, inside the
    // picture's height of 2970, so it is drawn after the picture, which would otherwise cover its
    // left part.
    p.setPen(QPen(Qt::gray, 1));
    p.drawLine(0, y, width(), y);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(0, y + 1, width(), y + 1);
}

QString frmAbout::sysInfoProgram() {
    // The order is the preference: with both hardinfo and ksysguard installed, hardinfo is
    // returned.
    for (const char* name : {"hardinfo", "gnome-system-monitor", "plasma-systemmonitor", "ksysguard", "xfce4-taskmanager"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty()) return path;
    }
    return QString();
}

void frmAbout::StartSysInfo() {
    const QString program = sysInfoProgram();
    // The || skips the start when no program was found, and both failures give the same message.
    // Started detached, the program goes on running after this application ends.
    if (program.isEmpty() || !QProcess::startDetached(program, {}))
        msg::box(QStringLiteral("System Information Is Unavailable At This Time"), msg::OKOnly);
}
