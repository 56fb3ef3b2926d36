#include "alarms/AlarmLog.h"

#include "platform/Settings.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

AlarmLog::AlarmLog(QWidget* parent) : QMdiSubWindow(parent) {
    setObjectName(QStringLiteral("AlarmLog"));
    setWindowTitle(QStringLiteral("System Alarm Log"));
    auto* body = new QWidget;
    auto* lay = new QVBoxLayout(body);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    Grid1 = new QTableWidget(0, 8, body);
    AlmStatBar = new QStatusBar(body);
    AlmStatBar->setSizeGripEnabled(false);
    statusPanel1 = new QLabel(AlmStatBar);
    statusPanel1->setTextFormat(Qt::PlainText);
    AlmStatBar->addWidget(statusPanel1, 1);
    lay->addWidget(Grid1);
    lay->addWidget(AlmStatBar);
    setWidget(body);
    Timer1.setInterval(1500);
}

void AlarmLog::setStatusText(const QString& text) { statusPanel1->setText(text); }
QString AlarmLog::statusText() const { return statusPanel1->text(); }

void AlarmLog::closeEvent(QCloseEvent* e) {
    if (!isMinimized()) settings::writePlace(QStringLiteral("AlarmLog"), geometry());
    e->ignore();
    showMinimized();
}
