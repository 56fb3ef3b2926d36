// The demo project's controllers take a setpoint typed on their thumbnail: the simulated
// controller reports it, and the station's polling brings it back to the panel.
#include "comms/PollingFixture.h"

#include "thumbnails/ClickLabel.h"
#include "thumbnails/SetpointEntry.h"
#include "thumbnails/frmMainDisplay.h"
#include "thumbnails/thumbnailBanks.h"

#include <QComboBox>

class DemoSetpoints : public PollingTest {
protected:
    void SetUp() override {
        PollingTest::SetUp();
        startDemo();
        if (HasFatalFailure()) return;
        bank = std::make_unique<frmMainDisplay>();
        bank->controllerBank = 0;
        bank->setFormObjects();
        bank->show();
        // The panels' refresh, as the main window's GUI timer runs it.
        refresh.setInterval(100);
        QObject::connect(&refresh, &QTimer::timeout, [this] {
            for (int k = 0; k < 4; ++k) thumbs::refreshPanel(*bank, k, 0);
        });
        refresh.start();
        timer.start();
    }
    void TearDown() override {
        refresh.stop();
        bank.reset();
        PollingTest::TearDown();
    }
    QString reg(int node, int r) { return sim->command(QStringLiteral("get %1 r%2").arg(node).arg(r)); }

    std::unique_ptr<frmMainDisplay> bank;
    QTimer refresh;
};

TEST_F(DemoSetpoints, ASetpointTypedOnEachFamilysPanelIsReadBackAndShown) {
    const struct {
        int panel;
        const char *shownBefore, *typed;
        int node, reg;
        const char* word;  // what the controller then holds
    } cases[] = {
        {0, "30.0", "42.5", 1, 62, "ok 425"},   // Astrel-Vx, loop 1
        {1, "30", "321", 2, 130, "ok 23209"},   // 530 Series Temp: tenths of a degree whatever is shown, 19999 added
        {2, "30.0", "45.5", 3, 130, "ok 455"},  // T Series
        {3, "30.0", "55.5", 4, 37, "ok 555"},   // Quillon SV, loop 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panel);
        ASSERT_TRUE(waitFor([&] { return bank->tempSP[c.panel]->text() == QLatin1String(c.shownBefore); }));
        bank->DeviceSelect[c.panel]->setCurrentIndex(0);
        QTest::mouseClick(bank->tempSP[c.panel], Qt::LeftButton);
        ASSERT_FALSE(bank->SPwrite->isHidden());
        bank->SPwrite->selectAll();
        QTest::keyClicks(bank->SPwrite, QLatin1String(c.typed));
        QTest::keyClick(bank->SPwrite, Qt::Key_Return);
        EXPECT_TRUE(waitFor([&] { return bank->tempSP[c.panel]->text() == QLatin1String(c.typed); }, 10000))
            << bank->tempSP[c.panel]->text().toStdString();
        EXPECT_EQ(reg(c.node, c.reg), QLatin1String(c.word));
    }
    EXPECT_TRUE(boxes.isEmpty());
}
