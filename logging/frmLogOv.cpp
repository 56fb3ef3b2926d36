/*
 * Lists the devices that are switched on, each with a button coloured by the state of its log and
 * the name of its data file. The constructor makes the rows once and stores each device's index in
 * a hidden column, through which the rest of the code gets from a grid row to its device. showRow
 * copies one device's state from the log slots into the grid, first while the rows are built and
 * then on each timer tick. A press on the button opens the set-up dialog; a click on a file name
 * puts its folder into the label.
 */
#include "logging/frmLogOv.h"

#include "core/NameLimits.h"
#include "platform/widgets/NameWidth.h"

#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "core/fileIoCls.h"
#include "logging/frmDeviceLogSetup.h"
#include "logging/loggingCls.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/Twips.h"
#include "security/securityCls.h"
#include "security/RightWindows.h"

#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {
constexpr int minWidthTw = 7140, minHeightTw = 3465;
const QString pathCaption = QStringLiteral("Directory path for selected file is: ");
}  // namespace

frmLogOv::frmLogOv()
    : MdiChild(QStringLiteral("Logging Overview"), QStringLiteral("logOverview"), QStringLiteral("mnuLogOv"),
               QStringLiteral("frmLogOv - Form_QueryUnload")) {
    setObjectName(QStringLiteral("frmLogOv"));
    auto* body = new QWidget(this);
    auto* lay = new QVBoxLayout(body);
    pathLab = new QLabel(QStringLiteral("Directory path for selected file is:"), body);
    pathLab->setTextFormat(Qt::PlainText);
    logGrid = new Grid(body);
    lay->addWidget(pathLab);
    lay->addWidget(logGrid, 1);
    setWidget(body);

    Services& s = svc();
    try {
        logGrid->holdDrawing(true);
        logGrid->setColumnCount(4);
        logGrid->setHorizontalHeaderLabels({QStringLiteral("Dev#"), QStringLiteral("Log Status"), QStringLiteral("Log Name"), QString()});
        logGrid->setColumnChars(0, 5);
        logGrid->setColumnChars(1, 19);
        logGrid->setColumnChars(2, 30);
        // The device's button shows any device name whole, whatever its letters.
        logGrid->setColumnWidth(1, std::max(logGrid->columnWidth(1), namewidth::px(logGrid->fontMetrics(), namelimits::kDevice) + 16));
        logGrid->setColumnHidden(3, true);
        logGrid->setStyleSheet(QStringLiteral("QTableWidget { color: rgb(255,255,0); background-color: black; }"));
        for (int d = 0; d < kDevices; ++d) {
            if (!s.ctrlData->controllerOn[d]) continue;
            const int r = logGrid->rowCount();
            logGrid->setRowCount(r + 1);
            logGrid->setText(r, 0, QString::number(d + 1));
            // The hidden index has to be in place before showRow, which reads it. Row and device
            // differ as soon as a device is off: with devices 1 and 3 on, row 1 holds index 2 and
            // shows 3.
            logGrid->setText(r, 3, QString::number(d));
            showRow(r);
            logGrid->setRowHeight(r, twips::toPx(30 * 15));
        }
        logGrid->holdDrawing(false);
    } catch (const KestovaError& e) {
        // A failure must release the drawing hold too; the rows added so far stay, and the timer
        // below still starts.
        logGrid->holdDrawing(false);
        s.error->writeErrorLog(QStringLiteral("frmLogOv - Form_Load"), e.failure());
    }
    connect(logGrid, &Grid::buttonPressed, this, [this](int, int row) { devicePressed(row); });
    // The signal gives row then column, the method takes column then row.
    connect(logGrid, &QTableWidget::cellClicked, this, [this](int row, int col) { cellClicked(col, row); });
    Timer1.setInterval(5000);
    connect(&Timer1, &QTimer::timeout, this, &frmLogOv::refresh);
    Timer1.start();
}

// An idle log gets an empty name, which cellClicked takes as the sign that there is no folder to
// show.
void frmLogOv::showRow(int row) {
    const Services& s = svc();
    const int d = logGrid->text(row, 3).toInt();
    const loggingCls& g = *s.logging;
    const bool on = g.deviceLogActive[d];
    logGrid->setButton(row, 1, s.ctrlData->deviceNames[d], on ? QColor(0, 255, 0) : QColor());
    logGrid->setText(row, 2, on ? s.fileIo->GetFileName(g.deviceLogFileName[d]) : QString());
}

void frmLogOv::refresh() {
    // Each row is read afresh from the log slots; nothing here starts or stops a log.
    logGrid->holdDrawing(true);
    // A failure ends this pass only: the rows after it keep their old contents until the next
    // tick.
    try {
        for (int r = 0; r < logGrid->rowCount(); ++r) showRow(r);
    } catch (const KestovaError& e) {
        svc().error->writeErrorLog(QStringLiteral("frmLogOv - Timer1_Timer"), e.failure());
    }
    logGrid->holdDrawing(false);
}

void frmLogOv::devicePressed(int row) {
    Services& s = svc();
    setFocus();
    if (!s.security->CheckUserLevel(27)) return;
    if (!s.comms->allDevicesScanned()) return;
    const int d = logGrid->text(row, 3).toInt();
    s.logging->logSetupDevNum = int16_t(d);
    frmDeviceLogSetup dlg(window());
    rightwindows::opened(&dlg, 27);
    dlg.setWindowTitle(QStringLiteral("Logging Setup for ") + s.ctrlData->deviceNames[d]);
    // exec returns when the dialog is closed; the timer goes on ticking meanwhile, so the rows
    // behind it are still refreshed.
    dlg.exec();
}

void frmLogOv::cellClicked(int col, int row) {
    if (col != 2 || row < 0 || row >= logGrid->rowCount()) return;
    const Services& s = svc();
    const int d = logGrid->text(row, 3).toInt();
    if (logGrid->text(row, 2).isEmpty()) {
        pathLab->setText(pathCaption);
        return;
    }
    const QString p = s.logging->deviceLogPath[d];
    // An empty path and the bare name "Log Files" both stand for the default folder, shown without
    // its final slash.
    if (p.isEmpty() || p == QLatin1String("Log Files")) {
        QString folder = s.logging->defaultLogFolder();
        if (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
        pathLab->setText(pathCaption + folder);
    } else {
        pathLab->setText(pathCaption + s.fileIo->GetPathOnly(p));
    }
}

void frmLogOv::resizeEvent(QResizeEvent* e) {
    MdiChild::resizeEvent(e);
    if (isMinimized()) return;
    const int w = twips::toPx(minWidthTw), h = twips::toPx(minHeightTw);
    // Too small in either direction sets both measures to the minimum. The new size raises this
    // event again, but is no longer below the limit, so it ends there.
    if (e->size().width() < w || e->size().height() < h) resize(w, h);
}
