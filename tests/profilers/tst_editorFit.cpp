// The profiler windows keep their size however often their grid is filled again: every cell
// edit, Total Stages change, units change and Open refills it, and none may widen the window
// or the place it is saved at.
#include "DemoProfilerFixture.h"
#include "platform/files/Settings.h"
#include "profilers/ProfileGridView.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace {
std::string text(const QSize& s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }
std::string text(const QRect& r) { return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + text(r.size()); }
// The stored place, in twips as written.
std::string savedPlace(bool sv) {
    const QString section = QString::fromLatin1(traits(sv ? ProfilerFamily::QuillonSV : ProfilerFamily::TSeries).settingsSection);
    QStringList out;
    for (const char* key : {"MainLeft", "MainTop", "MainWidth", "MainHeight"}) out << settings::text(section, QLatin1String(key));
    return out.join(QLatin1Char(' ')).toStdString();
}
}  // namespace

class EditorFit : public DemoProfilers {
protected:
    frmProfiler* open(bool sv) {
        frmProfiler* w = sv ? static_cast<frmProfiler*>(this->sv = openSvProfiler(link)) : static_cast<frmProfiler*>(t = openTseriesProfiler(link));
        if (!w) return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        w->profTab->setCurrentIndex(0);
        return w;
    }
    // One refill of each kind, by keyboard and mouse as the operator does it.
    void editOnce(frmProfiler& w, int i) {
        QSpinBox* total = w.pTotalSegs;
        QTest::mouseDClick(total->findChild<QLineEdit*>(), Qt::LeftButton);
        QTest::keyClick(total, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(total, QString::number(i % 2 ? 6 : 5));
        QTest::keyClick(total, Qt::Key_Return);
        ProfileGridView* g = w.pGrid;
        const int ramp = w.family().columnOf(GridField::Ramp) - 1;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, ramp)).center());
        QTest::keyClicks(g, QStringLiteral("1.%1").arg(i % 60, 2, 10, QLatin1Char('0')));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        w.rUnitsCombo->setCurrentIndex(i % 2);
        emit w.rUnitsCombo->activated(i % 2);
        QTest::qWait(1);
    }
};

TEST_F(EditorFit, TwentyRefillsLeaveEachWindowItsSize) {
    for (const bool svWindow : {false, true}) {
        SCOPED_TRACE(svWindow ? "QuillonSV" : "T Series");
        frmProfiler* w = open(svWindow);
        ASSERT_TRUE(w);
        const QSize first = w->size();
        const int gridLeast = w->pGrid->minimumWidth();
        for (int i = 0; i < 20; ++i) {
            editOnce(*w, i);
            ASSERT_EQ(text(w->size()), text(first)) << "after refill " << i + 1;
            ASSERT_EQ(w->pGrid->minimumWidth(), gridLeast);
        }
        EXPECT_EQ(w->profile.totalStages(), 6) << "the edits went in";
        // Open refills the grid too.
        w->editor.listClosed(1, 6, stagecode::End);
        target = projectPath(QStringLiteral("%1/Fit.txt").arg(QLatin1String(w->family().folder)));
        w->toolbarClicked(frmProfiler::SaveProfileAs);
        ASSERT_EQ(w->f_curProfileName, target) << shown();
        for (int i = 0; i < 5; ++i) w->toolbarClicked(frmProfiler::OpenProfile);
        EXPECT_EQ(text(w->size()), text(first));
        w->close();
    }
}

// The place saved at a close is the place the window opened at, after any number of edits, so
// it never reopens wider or further out than before.
TEST_F(EditorFit, ReopeningAfterEditsFindsTheSamePlace) {
    for (const bool svWindow : {false, true}) {
        SCOPED_TRACE(svWindow ? "QuillonSV" : "T Series");
        frmProfiler* w = open(svWindow);
        ASSERT_TRUE(w);
        const QRect first = w->geometry();
        w->close();  // the first place is stored
        const std::string stored = savedPlace(svWindow);
        ASSERT_EQ(QString::fromStdString(stored).split(QLatin1Char(' '), Qt::SkipEmptyParts).size(), 4) << stored;
        for (int round = 0; round < 3; ++round) {
            w = open(svWindow);
            ASSERT_TRUE(w);
            EXPECT_EQ(text(w->geometry()), text(first));
            for (int i = 0; i < 6; ++i) editOnce(*w, i);
            EXPECT_EQ(text(w->geometry()), text(first));
            w->close();
            EXPECT_EQ(savedPlace(svWindow), stored) << "round " << round;
        }
    }
}
