// The configurator's window over the demo project at its default size: nothing cut off on any
// of its tabs. With KESTOVA_SHOTS=<folder> each tab is also saved as a PNG there.
#include "ConfigFixture.h"

#include "configurator/frmHardwareConfig.h"
#include "windows/LayoutCheck.h"

#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>

TEST_F(ConfigTest, NothingCutOffAtTheDefaultSize) {
    copyDemo();
    frmHardwareConfig w;
    w.show();
    w.load(folder());
    layoutcheck::settle();
    // The name grids are wider than any screen: they scroll sideways.
    layoutcheck::Options o;
    o.allColumns = false;
    QStringList found;
    layoutcheck::forEachPage(&w, [&](const QString& page) {
        for (const QString& f : layoutcheck::faults(&w, o)) found << page.mid(1) + (page.isEmpty() ? "" : ": ") + f;
        layoutcheck::shoot(&w, QStringLiteral("frmHardwareConfig") + page);
    });
    EXPECT_TRUE(found.isEmpty()) << found.join(QStringLiteral("\n")).toStdString();
    // The device table is not: all its columns show, up to "Hardware Alarms", unless the window
    // already takes the screen's whole width.
    w.setupTab->setCurrentIndex(0);
    layoutcheck::settle();
    if (w.frameGeometry().width() < w.screen()->availableGeometry().width()) {
        EXPECT_LE(w.mainGrid->horizontalHeader()->length(), w.mainGrid->viewport()->width());
        EXPECT_EQ(w.mainGrid->horizontalScrollBar()->maximum(), 0);
    } else {
        EXPECT_GT(w.mainGrid->horizontalHeader()->length(), w.mainGrid->viewport()->width());
    }
    // It closes without asking to save.
    answers = {msg::Yes, msg::No};
}
