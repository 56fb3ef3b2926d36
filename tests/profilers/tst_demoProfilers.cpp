// The demo project's T-Series and Quillon SV devices in their windows: live values from the
// simulator and a downloaded profile in the simulated controllers' registers.
#include "comms/PollingFixture.h"
#include "comms/replyDecoder.h"
#include "platform/CommonDialog.h"
#include "profilers/frmSVseries.h"
#include "profilers/frmTseries.h"
#include "profilers/profilerMenu.h"
#include "thumbnails/ClickLabel.h"

#include <QComboBox>
#include <QDir>
#include <QTabWidget>
#include <QTableWidget>

class DemoProfilers : public PollingTest {
protected:
    void SetUp() override {
        PollingTest::SetUp();
        copyDemoDefaults();
        ctrlDataCls& c = *services->ctrlData;
        c.initFiles();
        c.readCtrlNumFile();
        c.readOptionFile();
        c.readOptionEnableFile();
        c.activateControllers();
        sim = std::make_unique<ControllerSim>(QStringLiteral("1:0,2:2,3:8,4:18,5:14"), QStringList{QStringLiteral("--preset")});
        ASSERT_TRUE(sim->ready());
        attach(sim->settings());
        engine->setDecoder(&decodePollReply);
        link.bus = bus.get();
        link.pollBusy = [this] { return read->transactionBusy(); };
        CommonDialog::setHandler([this](const CommonDialog&, bool) -> std::optional<QString> { return target; });
        QDir().mkpath(projectPath(QStringLiteral("tSchedules")));
        QDir().mkpath(projectPath(QStringLiteral("svSchedules")));
        timer.start();
        nextAnswer = msg::Yes;
    }
    void TearDown() override {
        CommonDialog::setHandler({});
        delete t.data();
        delete sv.data();
        PollingTest::TearDown();
    }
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
        ASSERT_TRUE(waitFor([&] { return !services->comms->profWriteActive && w.isEnabled(); }));
    }

    ProfilerLink link;
    QPointer<frmTseries> t;
    QPointer<frmSVseries> sv;
    QString target;
};

TEST_F(DemoProfilers, BothFamiliesShowLiveValuesAndTakeADownloadedProfile) {
    ASSERT_EQ(sim->command(QStringLiteral("set 3 r133 4 0 0 0 0 300")), QStringLiteral("ok"));
    t = openTseriesProfiler(link);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->deviceList->currentText(), QStringLiteral("Climate 2"));
    t->profTab->setCurrentIndex(2);
    EXPECT_TRUE(waitFor([&] { return t->pRunGrid->item(4, 0)->text() == QLatin1String("30.0"); }, 3000));
    downloadTwoStages(*t, QStringLiteral("tSchedules"), QStringLiteral("Demo"));
    EXPECT_EQ(registers(3, 87, 15), (QVector<int>{9, 1, 0, 0, 0, 1, 3, 65136, 0, 0, 0, 0, 0, 1, 65136}))
        << "the last stage block stays in registers 92..101";

    sv = openSvProfiler(link);
    ASSERT_TRUE(sv);
    EXPECT_EQ(sv->deviceList->currentText(), QStringLiteral("Stability 3"));
    EXPECT_TRUE(waitFor([&] { return sv->pvLed[0]->text() == QLatin1String("25.0") && sv->spLed[1]->text() == QLatin1String("20.0"); }, 3000));
    downloadTwoStages(*sv, QStringLiteral("svSchedules"), QStringLiteral("Demo SV"));
    const QVector<int> header = registers(4, 101, 14);
    EXPECT_EQ(header.mid(0, 7), (QVector<int>{1, 0, 0, 0, 1, 0, 2}));
    EXPECT_EQ(header[7], 'D' | 'e' << 8) << "the file's name goes with the header";
    EXPECT_EQ(registers(4, 115, 28), (QVector<int>{0, 0, 555, 45, 0, 0, 0, 0, 1, 0, 65336, 0, 0, 0,  //
                                                  1, 3, 65336, 0, 0, 0, 0, 0, 1, 65336, 65336, 0, 0, 65336}));
}
