// The configurator's window over the demo project at its default size: nothing cut off on any
// of its tabs. With KESTOVA_SHOTS=<folder> each tab is also saved as a PNG there.
#include "ConfigFixture.h"

#include "configurator/frmHardwareConfig.h"
#include "windows/LayoutCheck.h"

#include <QTableView>

TEST_F(ConfigTest, NothingCutOffAtTheDefaultSize) {
    copyDemo();
    frmHardwareConfig w;
    w.show();
    w.load(folder());
    layoutcheck::settle();
    // The device table and the name grids are wider than any screen: they scroll sideways.
    layoutcheck::Options o;
    o.allColumns = false;
    QStringList found;
    layoutcheck::forEachPage(&w, [&](const QString& page) {
        for (const QString& f : layoutcheck::faults(&w, o)) found << page.mid(1) + (page.isEmpty() ? "" : ": ") + f;
        layoutcheck::shoot(&w, QStringLiteral("frmHardwareConfig") + page);
    });
    EXPECT_TRUE(found.isEmpty()) << found.join(QStringLiteral("\n")).toStdString();
    // It closes without asking to save.
    answers = {msg::Yes, msg::No};
}
