// The bundled demo project's Astrel-Vx opens in the detail view with live values.
#include "AstrelFixture.h"

#include "comms/bitFuncCls.h"
#include "app/configReaders.h"
#include "thumbnails/ClickLabel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QTableWidget>
#include <QTreeWidget>

TEST_F(AstrelViewTest, DemoAstrelOpensWithLiveValues) {
    copyDemoDefaults();
    readConfigFiles(*services, ConfigRead::StartUp);
    services->screenConfig->readScreenConfigFile();
    boxes.clear();
    startBus(QStringLiteral("1:0,2:2,3:8,4:18,5:14"));
    ASSERT_TRUE(open());
    EXPECT_EQ(view->f_formnumber, 0);
    EXPECT_EQ(view->DeviceSelect->currentText(), services->ctrlData->deviceNames[0]);
    ASSERT_TRUE(waitFor([&] {
        view->tick();
        return view->pvLed->text() == QLatin1String("25.0") && view->spLed->text() == QLatin1String("30.0");
    }));
    EXPECT_EQ(view->schedInfoPan->title(), QStringLiteral("Schedule Loaded Is: DEMO RAMP"));
    EXPECT_GT(view->pointsGrid->rowCount(), 0);
    EXPECT_EQ(view->pointsGrid->item(0, 0)->text(), QStringLiteral("25.0"));
    ASSERT_TRUE(waitFor([&] { return view->almOutCombo->currentIndex() == 1 && !view->alarmReadPending(); }));
    EXPECT_TRUE(boxes.isEmpty());
}
