#include "app/frmAbout.h"

#include "app/frmSplash.h"
#include "platform/MsgBox.h"
#include "platform/Twips.h"

#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

frmAbout::frmAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About BRK Kestova"));
    setFixedSize(twips::toPx(5865), twips::toPx(3630));
    auto* g = new QGridLayout(this);
    g->setColumnMinimumWidth(0, twips::toPx(3780));
    lblTitle = new QLabel(QStringLiteral("BRK Kestova"), this);
    QFont f = lblTitle->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    lblTitle->setFont(f);
    lblVersion = new QLabel(frmSplash::versionText(), this);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    cmdOK->setDefault(true);
    g->addWidget(lblTitle, 0, 1);
    g->addWidget(lblVersion, 1, 1);
    g->setRowStretch(2, 1);
    g->addWidget(cmdOK, 3, 1);
    g->addWidget(cmdSysInfo, 4, 1);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);  // Esc rejects, which closes it too
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);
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
    p.setPen(QPen(Qt::gray, 1));
    p.drawLine(0, y, width(), y);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(0, y + 1, width(), y + 1);
}

QString frmAbout::sysInfoProgram() {
    for (const char* name : {"hardinfo", "gnome-system-monitor", "plasma-systemmonitor", "ksysguard", "xfce4-taskmanager"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty()) return path;
    }
    return QString();
}

void frmAbout::StartSysInfo() {
    const QString program = sysInfoProgram();
    if (program.isEmpty() || !QProcess::startDetached(program, {}))
        msg::box(QStringLiteral("System Information Is Unavailable At This Time"), msg::OKOnly);
}
