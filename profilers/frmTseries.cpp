/*
 * Builds and refreshes the profiler window for the T-Series on top of frmProfiler. The constructor
 * adds the Profile Run tab, familySetup fits the start setpoint and the status grid to the current
 * device, and familyRefresh then turns the raw register words into grid rows and lamp states. Run,
 * hold and stop clicks go to the inherited runCommand.
 */
#include "profilers/frmTseries.h"

#include "comms/commsCls.h"
#include "profilers/RunControl.h"
#include "comms/ctrlDataCls.h"
#include "core/Services.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <qcustomplot.h>

// The tab is complete before loadDevices is called, because familySetup writes into pRunGrid
// without a null check.
frmTseries::frmTseries(const ProfilerLink& link) : frmProfiler(ProfilerFamily::TSeries, link) {
    buildUi();
    auto* run = new QWidget;
    auto* v = new QVBoxLayout(run);
    pRunGrid = new QTableWidget(7, 1);
    pRunGrid->setObjectName(QStringLiteral("pRunGrid"));
    pRunGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pRunGrid->horizontalHeader()->hide();
    pRunGrid->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(pRunGrid, 1);
    auto* panel = new QHBoxLayout;
    RunBtn = lampButton(QStringLiteral("Run Profile"), QStringLiteral("RunBtn"));
    holdBtn = lampButton(QStringLiteral("Hold Profile"), QStringLiteral("holdBtn"));
    stopBtn = lampButton(QStringLiteral("Stop Profile"), QStringLiteral("stopBtn"));
    startStage = new QSpinBox;
    startStage->setObjectName(QStringLiteral("startStage"));
    startStage->setRange(0, 63);
    for (QPushButton* b : {RunBtn, holdBtn, stopBtn}) panel->addWidget(b);
    panel->addWidget(new QLabel(QStringLiteral("Enter value for stage to start profile on (0-63)")));
    panel->addWidget(startStage);
    panel->addStretch();
    v->addLayout(panel);
    connect(RunBtn, &QPushButton::clicked, this, [this] { runCommand(int(runcontrol::Lamp::Run), startStage->value()); });
    connect(holdBtn, &QPushButton::clicked, this, [this] { runCommand(int(runcontrol::Lamp::Hold), 0); });
    connect(stopBtn, &QPushButton::clicked, this, [this] { runCommand(int(runcontrol::Lamp::Stop), 0); });
    profTab->addTab(run, QStringLiteral("Profile Run"));
    loadDevices(0);
}

void frmTseries::buildHeaderEntries(QGridLayout& grid) {
    pHoldBack = new QDoubleSpinBox;
    pHoldBack->setObjectName(QStringLiteral("pHoldBack"));
    pHoldBack->setDecimals(0);
    pHoldBack->setRange(0, 555);
    pStartSP = new QDoubleSpinBox;
    pStartSP->setObjectName(QStringLiteral("pStartSP"));
    // The C locale fixes the decimal point as a dot, whatever the system's regional settings are.
    pStartSP->setLocale(QLocale::c());
    grid.addWidget(new QLabel(QStringLiteral("Hold Back:")), 1, 0);
    grid.addWidget(pHoldBack, 1, 1);
    grid.addWidget(new QLabel(QStringLiteral("Start SP:")), 2, 0);
    grid.addWidget(pStartSP, 2, 1);
    // The indexes 0 and 1 are positions in profile.header and must match those in showHeader.
    headerEntry(pHoldBack, 0);
    headerEntry(pStartSP, 1);
}

void frmTseries::showHeader() {
    pHoldBack->setValue(profile.header[0]);
    pStartSP->setValue(stagetext::asSent(profile.header[1], pStartSP->decimals()));  // as the download sends it
}

void frmTseries::familySetup(const DeviceProfileInfo& info) {
    // Decimals are set before the range because a QDoubleSpinBox rounds its limits to the decimals
    // in force.
    pStartSP->setDecimals(info.loops[0].decimals());
    pStartSP->setRange(info.loops[0].low, info.loops[0].high);
    layoutRunGrid();
}

// Creates the seven cells on the first call and afterwards just blanks them, so values of the
// previous device do not linger. familyRefresh uses the cells without a null check and relies on
// this having run.
void frmTseries::layoutRunGrid() {
    pRunGrid->setVerticalHeaderLabels(runview::tseriesHeads());
    for (int r = 0; r < 7; ++r) {
        if (!pRunGrid->item(r, 0)) pRunGrid->setItem(r, 0, new QTableWidgetItem);
        pRunGrid->item(r, 0)->setText(QString());
    }
}

void frmTseries::familyRefresh() {
    if (profTab->tabText(profTab->currentIndex()) != QLatin1String("Profile Run")) return;
    // The scale factor comes from the device's first tag row and is read anew at each refresh, so
    // a change of device needs no extra step.
    const double scale = svc().comms->tag(tagcol::ScaleFactor, svc().ctrlData->valPos[f_curAdd]).toDouble();
    const QStringList rows = runview::tseriesRows(raw(), scale);
    // The number of rows returned must not exceed the seven cells made in layoutRunGrid.
    for (int r = 0; r < rows.size(); ++r) pRunGrid->item(r, 0)->setText(rows[r]);
    const TSeriesRunStatus s{raw()[TSeriesRegisterMap::RawStatus]};
    m_lamps.follow(s.running(), s.held(), s.stopped());
    lightLamp(RunBtn, m_lamps.run);
    lightLamp(holdBtn, m_lamps.hold);
    lightLamp(stopBtn, m_lamps.stop);
}
