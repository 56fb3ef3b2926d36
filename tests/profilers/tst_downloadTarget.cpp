// The download goes to the device picked in the window, with that device's loop limits and
// resolution: a profile typed for another device is refused before anything is sent, and a
// setpoint shows as the controller receives it.
#include "ProfilerFixture.h"
#include "profilers/ProfileGridView.h"
#include "profilers/ScheduleFile.h"

#include <QComboBox>
#include <QJsonArray>
#include <QTabWidget>

// Kiln (node 1, -50..500) takes a profile, Oven (-0..150) picked on "Profile Entry" is the
// target of Download at once: its limits decide, and nothing is asked or sent.
TEST_F(ProfilerWindowTest, AProfileTypedForAnotherDeviceIsRefusedByTheTargetsLimits) {
    thumbfix::device(5, 9, QStringLiteral("Oven"));
    thumbfix::tag(5, 0, {"Oven Temp", 0.1, 10, 0, 150});
    tWin = openTseriesProfiler(link);
    ASSERT_TRUE(tWin);
    tWin->profTab->setCurrentIndex(0);
    ProfileEditor& e = tWin->editor;
    e.setTotalStagesByUser(3);
    e.cellEdited(2, 1, QStringLiteral("250.0"));
    e.cellEdited(2, 2, QStringLiteral("300.0"));
    e.listClosed(1, 3, stagecode::End);
    QDir().mkpath(projectPath(QStringLiteral("tSchedules")));
    dialogAnswer = projectPath(QStringLiteral("tSchedules/Hot.txt"));
    tWin->toolbarClicked(frmProfiler::SaveProfileAs);
    ASSERT_EQ(tWin->f_curProfileName, dialogAnswer);

    tWin->deviceList->setCurrentIndex(1);
    emit tWin->deviceList->activated(1);
    ASSERT_EQ(tWin->f_curAdd, 5);
    tWin->refreshTick();
    ASSERT_EQ(tWin->profile.totalStages(), 3) << "the profile stays while \"Profile Entry\" shows";
    nextAnswer = msg::Yes;
    boxes.clear();
    tWin->toolbarClicked(frmProfiler::Download);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Stage 1: Oven Temp SP 250.0 is above the loop's high limit 150.0.\r\n"
                                                     "The schedule was not downloaded.")});
    EXPECT_FALSE(services->comms->profWriteActive);
    EXPECT_TRUE(tWin->isEnabled());

    // Back on Kiln the same profile goes, word for word.
    tWin->deviceList->setCurrentIndex(0);
    emit tWin->deviceList->activated(0);
    boxes.clear();
    tWin->toolbarClicked(frmProfiler::Download);
    ASSERT_TRUE(waitFor([&] { return !services->comms->profWriteActive && tWin->isEnabled(); }));
    const QList<QJsonObject> w = blockWrites(1);
    ASSERT_EQ(w.size(), 4) << boxTexts().join('|').toStdString();
    EXPECT_EQ(w[1][QStringLiteral("values")].toArray()[2].toInt(), 2500);
    EXPECT_EQ(w[2][QStringLiteral("values")].toArray()[2].toInt(), 3000);
    EXPECT_TRUE(blockWrites(6).isEmpty());
}

// A loop without decimals (Chamber's humidity, 10..98): every half shows as the even neighbour
// the download sends, 50.5 as 50 and 51.5 as 52.
TEST_F(ProfilerWindowTest, ASetpointWithoutDecimalsShowsAsItIsSent) {
    svWin = openSvProfiler(link);
    ASSERT_TRUE(svWin);
    svWin->profTab->setCurrentIndex(0);
    const int sp2 = svWin->family().columnOf(GridField::Sp2);
    QDir().mkpath(projectPath(QStringLiteral("svSchedules")));
    struct Case {
        double typed;
        const char* shown;
    };
    for (const Case c : {Case{50.5, "50"}, Case{51.5, "52"}, Case{10.5, "10"}, Case{97.5, "98"}, Case{50.49, "50"}, Case{50.51, "51"}}) {
        SCOPED_TRACE(c.typed);
        StageProfile p = svWin->profile;
        p.clear();
        p.setTotalStages(2);
        p.stages[0][10] = c.typed;
        p.stages[1][1] = stagecode::End;
        p.stages[1][13] = c.typed;
        writeProjectFile(QStringLiteral("svSchedules/Half.txt"), schedulefile::write(p, QStringLiteral("Half")));
        dialogAnswer = projectPath(QStringLiteral("svSchedules/Half.txt"));
        svWin->toolbarClicked(frmProfiler::OpenProfile);
        ASSERT_EQ(svWin->f_curProfileName, dialogAnswer) << boxTexts().join('|').toStdString();
        EXPECT_EQ(svWin->pGrid->item(0, sp2 - 1)->text(), QLatin1String(c.shown));
        EXPECT_EQ(svWin->pGrid->item(1, sp2 - 1)->text(), QLatin1String(c.shown)) << "the End SP";
        const DownloadPlan plan = planDownload(svWin->profile, svWin->editor.device());
        ASSERT_TRUE(plan.ok()) << plan.error.toStdString();
        EXPECT_EQ(QString::number(plan.blocks[1].words[10]), QLatin1String(c.shown));
        EXPECT_EQ(QString::number(plan.blocks[2].words[13]), QLatin1String(c.shown));
    }
    // And on the wire.
    nextAnswer = msg::Yes;
    svWin->toolbarClicked(frmProfiler::Download);
    ASSERT_TRUE(waitFor([&] { return !services->comms->profWriteActive && svWin->isEnabled(); }));
    const QList<QJsonObject> w = blockWrites(2);
    ASSERT_EQ(w.size(), 3) << boxTexts().join('|').toStdString();
    EXPECT_EQ(w[1][QStringLiteral("values")].toArray()[10].toInt(), 51);
}
