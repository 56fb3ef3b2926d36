// The schedule plot's points and channels; the grid, the plot and the notes printed to PDF.
#include "AstrelFixture.h"

#include "astrel/SchedulePlot.h"
#include "astrel/profileCls.h"
#include "core/Clock.h"
#include "platform/charts/ChartView.h"
#include "platform/peripherals/Printing.h"
#include "security/securityCls.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QProcess>
#include <QTableWidget>
#include <qcustomplot.h>

using namespace astrel;

// The curve starts at 0, 0 and gets one point at the end of each stage, at the summed time and
// that stage's setpoint. Three stages therefore give four points.
TEST(SchedulePlotPoints, TimesAddUpStageByStageFromTheOrigin) {
    profileCls m;
    m.clearProfArray();
    m.setStageCount(3);
    // In hours the stages last 1.5, 0.75 and 2.01, since 36 seconds is 0.01 hour. The running sums
    // are 1.5, 2.25 and 4.26.
    const int hms[3][3] = {{1, 30, 0}, {0, 45, 0}, {2, 0, 36}};
    const double sp[3] = {50, 50, 80};
    for (int s = 1; s <= 3; ++s) {
        m.setProfileDataArray(stp::Hours, s, hms[s - 1][0]);
        m.setProfileDataArray(stp::MinSec, s, hms[s - 1][1] * 256 + hms[s - 1][2]);
        m.setProfileDataArray(stp::FirstLoopSp, s, sp[s - 1]);
        // Loop 3 gets its own negative values, so reading the wrong loop column would show at
        // once.
        m.setProfileDataArray(stp::FirstLoopSp + 2, s, -s);  // loop 3
    }
    const QVector<QPointF> want{{0, 0}, {1.5, 50}, {2.25, 50}, {4.26, 80}};
    const QVector<QPointF> got = schedulePoints(m, 1);
    ASSERT_EQ(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        // Times are sums of fractions and need a tolerance, while setpoints are passed through
        // unchanged and must match exactly.
        EXPECT_NEAR(got[i].x(), want[i].x(), 1e-9) << i;
        EXPECT_EQ(got[i].y(), want[i].y()) << i;
    }
    EXPECT_EQ(schedulePoints(m, 3).last().y(), -3);
    // Stage 2 had 0 hours, so 600 more hours move the last point from 4.26 to 604.26. Hours are
    // not limited to a day or to two digits.
    m.setProfileDataArray(stp::Hours, 2, 600);
    EXPECT_NEAR(schedulePoints(m, 1).last().x(), 604.26, 1e-9);
    // The count is written straight into the header word to reach zero stages. Only the origin may
    // remain.
    m.setProfileDataArray(hdr::StageCount, 0, 0);
    EXPECT_EQ(schedulePoints(m, 1), QVector<QPointF>{QPointF(0, 0)});
}

// Opens the whole view on one device, since plotting and printing go through its grids and
// buttons. The printed pages are checked by turning the PDF back into text.
class SchedulePlotTest : public AstrelViewTest {
protected:
    void SetUp() override {
        AstrelViewTest::SetUp();
        astrelDevice(1, 0, QStringLiteral("Oven"));
        startBus(QStringLiteral("2:0"));
        ASSERT_TRUE(open());
    }
    QString pdfText(const QString& pdf) {
        QProcess p;
        // This needs the pdftotext program on the path. The -layout option keeps texts of one
        // printed line together, and the final dash sends the result to standard output instead of
        // a file.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(p.waitForFinished(20000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    void note(const QString& text) {
        view->createSchedNote();
        // New notes are inserted at the top, so row 0 is the one just created. The older notes
        // move down a row each time.
        view->ProfNotesGrid->item(0, 0)->setText(text);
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
    // The second call is the point of the test: a redraw has to reuse the channels, so the count
    // stays at two rather than growing to four.
    view->plotProfile();
    ChartView& c = *view->ProfPlotx1;
    ASSERT_EQ(c.channelCount(), 2);
    EXPECT_EQ(c.channelTitle(0), QStringLiteral("Chamber PV"));
    EXPECT_EQ(c.channelTitle(1), QStringLiteral("Humidity PV"));
    // Two stages plus the origin give three points. The last lies at 1 + 2 = 3 hours with the
    // setpoint 40 of stage 2.
    ASSERT_EQ(c.pointCount(1), 3);
    EXPECT_EQ(c.point(1, 2), QPointF(3, 40));
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NE(c.plot()->graph(ch)->scatterStyle().shape(), QCPScatterStyle::ssNone) << "a marker at every point";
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
    // The values were written to the model only, so the grid is redrawn before it is printed.
    view->redrawScheduleGrid();
    view->f_curProfileName = dir->filePath(QStringLiteral("Schedules/Ramp.txt"));
    const QString pdf = dir->filePath(QStringLiteral("grid.pdf"));
    // The printer is prepared here and handed over directly, so no print dialog takes part in this
    // test.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    view->printGridTo(printer);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // The header line carries the full path of the schedule. The text is matched only up to the
    // date, which changes from run to run.
    EXPECT_TRUE(text.contains(QStringLiteral("Schedule:") + view->f_curProfileName + QStringLiteral(" - Printed at - "))) << text.toStdString();
    for (const char* want : {"Hours", "Rec Step", "Chamber PV", "123", "45.67"})
        EXPECT_TRUE(text.contains(QLatin1String(want))) << want;
}

TEST_F(SchedulePlotTest, ThePlotsPrintButtonPrintsTheChart) {
    profileCls& m = *svc().profile;
    m.setStageCount(2);
    m.setProfileDataArray(stp::Hours, 1, 2);
    m.setProfileDataArray(stp::Hours, 2, 3);
    m.setProfileDataArray(stp::FirstLoopSp, 2, 80);
    view->f_curProfileName = dir->filePath(QStringLiteral("Schedules/Ramp.txt"));
    // The plot has to be showing before the print button is clicked, because the text checked
    // below belongs to the chart.
    view->schedButton(frm_MainFacePlate::TogglePlot);
    const QString pdf = dir->filePath(QStringLiteral("plot.pdf"));
    // Sends the print job to a file, and the observer counts the print dialogs that would have
    // been shown. Together they let the real button be clicked without anyone answering a dialog.
    printing::setPdfTarget(pdf);
    int dialogs = 0;
    printing::setDialogObserver([&] { ++dialogs; });
    view->profBar[1]->click();
    EXPECT_EQ(dialogs, 1);
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = pdfText(pdf);
    // The axis title uses the bare schedule name, without the folder and the .txt ending, unlike
    // the grid's header line with its full path.
    EXPECT_TRUE(text.contains(QStringLiteral("Time in hours for schedule: Ramp"))) << text.toStdString();
    // The whole chart on the page, its texts at their size: the axis title and the top of the Y scale.
    EXPECT_TRUE(text.contains(QStringLiteral("80.0"))) << text.toStdString();
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(SchedulePlotTest, GridPrintAsksTheDialogBeforeTheRight) {
    const QString pdf = dir->filePath(QStringLiteral("grid.pdf"));
    printing::setPdfTarget(pdf);
    int dialogs = 0;
    printing::setDialogObserver([&] { ++dialogs; });
    securityCls& s = *services->security;
    // Enables the access checks for a level 1 user without right 23, the one this print needs.
    s.Enable21Cfr = true;
    s.CurUserLevel = 1;
    s.setOperArray(23, false);
    view->schedButton(frm_MainFacePlate::PrintGrid);
    // The dialog still appears once although the right is missing, and only the printing itself is
    // refused. Checking the right first would leave this count at 0.
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(QFile::exists(pdf));
    s.setOperArray(23, true);
    view->f_curProfileName = dir->filePath(QStringLiteral("Schedules/Ramp.txt"));
    view->schedButton(frm_MainFacePlate::PrintGrid);
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Schedule:") + view->f_curProfileName));
}

TEST_F(SchedulePlotTest, NotesPrintEveryCopyWithItsHeaderAndTexts) {
    view->schedButton(frm_MainFacePlate::PrintGrid);  // no notes yet: nothing to print
    // Drops any boxes raised by the grid print, so the list below can hold only the message about
    // the notes.
    boxes.clear();
    view->printSchedNotes();
    ASSERT_EQ(boxTexts(), QStringList{QStringLiteral("There are no notes to print!")});
    EXPECT_EQ(boxes[0].title, QStringLiteral("Print Notes"));
    // The clock is fixed because its time goes into both the note captions and the print header,
    // which are compared as exact texts.
    clockx::setSource([] { return QDateTime(QDate(2026, 3, 4), QTime(9, 8, 7)); });
    note(QStringLiteral("Door seal replaced"));
    note(QStringLiteral("Soak again at 85 %RH, then ramp down slowly before opening the chamber door"));
    const QString stamp = clockx::dateText(QDate(2026, 3, 4)) + QStringLiteral(" - ") + clockx::timeText(QTime(9, 8, 7));
    // Row 1 is the first note, pushed down by the second. Its caption keeps the date and time at
    // which it was created.
    EXPECT_EQ(view->ProfNotesGrid->verticalHeaderItem(1)->text(), stamp);
    view->f_curProfileName = dir->filePath(QStringLiteral("Schedules/Ramp.txt"));
    const QString pdf = dir->filePath(QStringLiteral("notes.pdf"));
    printing::setPdfTarget(pdf);
    // Asks for three copies. The job observer is called once per copy, so three equal job names
    // are expected although a single PDF is written.
    printing::setPdfCopies(3);
    QStringList jobs, headers;
    printing::setJobObserver([&](const QString& job, const QString& header) {
        jobs << job;
        headers << header;
    });
    view->schedNoteBar[2]->click();
    EXPECT_EQ(jobs, QStringList(3, QStringLiteral("Schedule Notes Ramp PrintOut")));
    // ASSERT is needed here because headers[0] is read next and must exist.
    ASSERT_EQ(headers.size(), 3);
    const QString wantHeader = QStringLiteral("Schedule Notes Ramp PrintOut on ") + clockx::dateText(QDate(2026, 3, 4)) +
                               QStringLiteral(" at ") + clockx::timeText(QTime(9, 8, 7));
    EXPECT_EQ(headers[0], wantHeader);
    const QString text = pdfText(pdf);
    for (const QString& want : {QStringLiteral("Date/Time"), QStringLiteral("Schedule Notes"), QStringLiteral("Door seal replaced"),
                                QStringLiteral("Soak again at 85 %RH"), QStringLiteral("Page #1"), wantHeader})
        EXPECT_TRUE(text.contains(want)) << want.toStdString() << "\n" << text.toStdString();
    // The second note was created later and has to come out above the first, in the same order as
    // the grid.
    EXPECT_LT(text.indexOf(QStringLiteral("Soak again")), text.indexOf(QStringLiteral("Door seal")));  // newest first
}

TEST_F(SchedulePlotTest, NotesAreTypedOnlyAfterADoubleClickInTheGrid) {
    view->mainViewTab->setCurrentIndex(1);
    view->notesBtn->click();
    // The device selection is locked while the notes panel is open and released when it closes, as
    // the end of the test checks.
    EXPECT_FALSE(view->DeviceSelect->isEnabled());
    ASSERT_TRUE(view->schedNotesPan->isVisible());
    QTableWidget* g = view->ProfNotesGrid;
    view->createSchedNote();
    // Types into the current note as a user would; false when no editor opened.
    auto typeInto = [g](const QString& text) {
        g->setCurrentCell(0, 0);
        // The first key goes to the grid, where it opens an editor only if the grid allows typing.
        // The remaining characters are sent to that editor.
        QTest::keyClicks(g, text.left(1));
        QPlainTextEdit* e = nullptr;
        // An editor that has been closed can still exist until the event loop deletes it, so only
        // a visible one counts.
        for (auto* open : g->viewport()->findChildren<QPlainTextEdit*>())
            if (open->isVisible()) e = open;
        if (!e) return false;
        QTest::keyClicks(e, text.mid(1));
        // Tab commits the text and closes the editor. The wait then gives the text up to five
        // seconds to arrive in the grid's item.
        QTest::keyClick(e, Qt::Key_Tab);
        return QTest::qWaitFor([&] { return g->item(0, 0)->text() == text; }, 5000);
    };
    // A new note alone does not make the grid editable, so no editor opens and the note stays
    // empty.
    EXPECT_FALSE(typeInto(QStringLiteral("x")));
    EXPECT_EQ(g->item(0, 0)->text(), QString());
    // The double click goes near the bottom of the grid's viewport rather than to a computed cell.
    // From then on typing opens an editor.
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, QPoint(5, g->viewport()->height() - 5));
    EXPECT_TRUE(typeInto(QStringLiteral("Seal")));
    // Notes made later are editable too, and none grows beyond 300 characters.
    view->createSchedNote();
    EXPECT_TRUE(typeInto(QStringLiteral("Next")));
    // Row 1 is the Seal note by now. Its text is set directly, without an editor, so the cut from
    // 310 to 300 characters has to work for any change of the item.
    g->item(1, 0)->setText(QString(310, QLatin1Char('a')));
    EXPECT_EQ(g->item(1, 0)->text().size(), 300);
    // The Close button is found by its caption among the panel's buttons.
    for (QPushButton* b : view->schedNotesPan->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Close")) b->click();
    EXPECT_TRUE(view->DeviceSelect->isEnabled());
    EXPECT_FALSE(view->schedNotesPan->isVisible());
}
