/*
 * Brings up the demo station for each test, points the profiler windows' link at its bus and
 * answers their file dialogs from target. A test creates the windows it needs in t or sv, can
 * drive them through downloadTwoStages, and reads the outcome back from the simulator with
 * registers or from the recorded message boxes. The base fixture must be set up first and torn
 * down last, since the link and the windows work on its objects.
 */
#pragma once
// The demo project's T-Series (Climate 2, node 3) and Quillon SV (Stability 3, node 4) devices
// against the controller simulator, for the profiler windows.
#include "comms/PollingFixture.h"
#include "platform/widgets/CommonDialog.h"
#include "profilers/frmSVseries.h"
#include "profilers/frmTseries.h"
#include "profilers/profilerMenu.h"

#include <QDir>
#include <QPointer>
#include <QTabWidget>

class DemoProfilers : public PollingTest {
protected:
    void SetUp() override {
        PollingTest::SetUp();
        startDemo();
        // A failed ASSERT inside startDemo returns only from startDemo, so setup has to stop here
        // itself.
        if (HasFatalFailure()) return;
        link.bus = bus.get();
        link.pollBusy = [this] { return read->transactionBusy(); };
        // The handler reads target at each call, so a test may change the path between dialogs. It
        // captures this and must be cleared in TearDown.
        CommonDialog::setHandler([this](const CommonDialog&, bool) -> std::optional<QString> { return target; });
        QDir().mkpath(projectPath(QStringLiteral("tSchedules")));
        QDir().mkpath(projectPath(QStringLiteral("svSchedules")));
        timer.start();
        nextAnswer = msg::Yes;
    }
    QStringList boxTexts() const {
        QStringList out;
        for (const msg::Request& r : boxes) out << r.text;
        return out;
    }
    // The boxes shown, readable in a failure message.
    std::string shown() const { return boxTexts().join(QStringLiteral(" | ")).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).toStdString(); }
    void TearDown() override {
        CommonDialog::setHandler({});
        // A QPointer turns null when its window is destroyed, so a window already gone is not
        // deleted twice.
        delete t.data();
        delete sv.data();
        PollingTest::TearDown();
    }
    // The first word of the reply is skipped and the rest become numbers; a word that is not a
    // number reads as 0.
    QVector<int> registers(int node, int first, int count) {
        QVector<int> out;
        const QStringList got = sim->command(QStringLiteral("get %1 r%2 %3").arg(node).arg(first).arg(count)).split(QLatin1Char(' '));
        for (int i = 1; i < got.size(); ++i) out << got[i].toInt();
        return out;
    }
    // Two stages, the second an End stage, saved under `name` and downloaded.
    void downloadTwoStages(frmProfiler& w, const QString& folder, const QString& name) {
        w.profTab->setCurrentIndex(0);
        w.editor.setTotalStagesByUser(2);
        const int spColumn = w.family().columnOf(GridField::Sp1);
        w.editor.cellEdited(spColumn, 1, QStringLiteral("55.5"));
        w.editor.cellEdited(w.family().columnOf(GridField::Ramp), 1, QStringLiteral("0.45"));
        w.editor.listClosed(1, 2, stagecode::End);
        target = projectPath(folder + QLatin1Char('/') + name + QStringLiteral(".txt"));
        w.toolbarClicked(frmProfiler::SaveProfileAs);
        ASSERT_EQ(w.f_curProfileName, target);
        w.toolbarClicked(frmProfiler::Download);
        ASSERT_TRUE(services->comms->profWriteActive);
        // Both conditions are needed: the write must have ended and the window must accept input
        // again before a test goes on.
        ASSERT_TRUE(waitFor([&] { return !services->comms->profWriteActive && w.isEnabled(); }));
    }

    ProfilerLink link;
    QPointer<frmTseries> t;
    QPointer<frmSVseries> sv;
    QString target;
};
