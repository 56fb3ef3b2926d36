// The schedule plot's points and channels, and the grid printed to PDF.
#include "AstrelFixture.h"

#include "astrel/SchedulePlot.h"
#include "astrel/profileCls.h"
#include "platform/ChartView.h"

#include <QPrinter>
#include <QProcess>
#include <QTableWidget>

using namespace astrel;

TEST(SchedulePlotPoints, TimesAddUpStageByStageFromTheOrigin) {
    profileCls m;
    m.clearProfArray();
    m.setStageCount(3);
    const int hms[3][3] = {{1, 30, 0}, {0, 45, 0}, {2, 0, 36}};
    const double sp[3] = {50, 50, 80};
    for (int s = 1; s <= 3; ++s) {
        m.setProfileDataArray(stp::Hours, s, hms[s - 1][0]);
        m.setProfileDataArray(stp::MinSec, s, hms[s - 1][1] * 256 + hms[s - 1][2]);
        m.setProfileDataArray(stp::FirstLoopSp, s, sp[s - 1]);
        m.setProfileDataArray(stp::FirstLoopSp + 2, s, -s);  // loop 3
    }
    const QVector<QPointF> want{{0, 0}, {1.5, 50}, {2.25, 50}, {4.26, 80}};
    const QVector<QPointF> got = schedulePoints(m, 1);
    ASSERT_EQ(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x(), want[i].x(), 1e-9) << i;
        EXPECT_EQ(got[i].y(), want[i].y()) << i;
    }
    EXPECT_EQ(schedulePoints(m, 3).last().y(), -3);
    m.setProfileDataArray(stp::Hours, 2, 600);
    EXPECT_NEAR(schedulePoints(m, 1).last().x(), 604.26, 1e-9);
    m.setProfileDataArray(hdr::StageCount, 0, 0);
    EXPECT_EQ(schedulePoints(m, 1), QVector<QPointF>{QPointF(0, 0)});
}

class SchedulePlotTest : public AstrelViewTest {
protected:
    void SetUp() override {
        AstrelViewTest::SetUp();
        astrelDevice(1, 0, QStringLiteral("Oven"));
        startBus(QStringLiteral("2:0"));
        ASSERT_TRUE(open());
    }
};

TEST_F(SchedulePlotTest, OneChannelPerLoopColumnRedrawnNotAdded) {
    profileCls& m = *svc().profile;
    m.setStageCount(2);
    m.setProfileDataArray(stp::Hours, 1, 1);
    m.setProfileDataArray(stp::Hours, 2, 2);
    m.setProfileDataArray(stp::FirstLoopSp + 1, 2, 40);
    view->f_curProfileName = QStringLiteral("/p/Schedules/Soak.A.txt");
    view->plotProfile();
    view->plotProfile();
    ChartView& c = *view->ProfPlotx1;
    ASSERT_EQ(c.channelCount(), 2);
    EXPECT_EQ(c.channelTitle(0), QStringLiteral("Chamber PV"));
    EXPECT_EQ(c.channelTitle(1), QStringLiteral("Humidity PV"));
    ASSERT_EQ(c.pointCount(1), 3);
    EXPECT_EQ(c.point(1, 2), QPointF(3, 40));
    // The toggle shows the plot in the grid's place and back.
    view->schedButton(frm_MainFacePlate::TogglePlot);
    EXPECT_TRUE(view->profGridFrame->isHidden());
    EXPECT_FALSE(view->profPlotFrame->isHidden());
    view->schedButton(frm_MainFacePlate::TogglePlot);
    EXPECT_FALSE(view->profGridFrame->isHidden());
}

TEST_F(SchedulePlotTest, GridPrintsToPdfWithItsHeaderLine) {
    profileCls& m = *svc().profile;
    m.setStageCount(2);
    m.setProfileDataArray(stp::Hours, 2, 123);
    m.setProfileDataArray(stp::FirstLoopSp, 2, 45.67);
    view->redrawScheduleGrid();
    view->f_curProfileName = dir->filePath(QStringLiteral("Schedules/Ramp.txt"));
    const QString pdf = dir->filePath(QStringLiteral("grid.pdf"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    view->printGridTo(printer);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Schedule:") + view->f_curProfileName + QStringLiteral(" - Printed at - "))) << text.toStdString();
    for (const char* want : {"Hours", "Rec Step", "Chamber PV", "123", "45.67"})
        EXPECT_TRUE(text.contains(QLatin1String(want))) << want;
}
