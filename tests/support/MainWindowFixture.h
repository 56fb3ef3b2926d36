/*
 * Brings up a whole station for window tests. The demo defaults are copied first, the windows are
 * created and published in the services, and the controllers are then loaded. The device scan is
 * marked complete by hand, and boxes raised during set-up are dropped.
 */
#pragma once
// A station with its main window, error and alarm windows, reading the demo project.
#include "support/TestSupport.h"

#include "alarms/AlarmLog.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/frmLogger.h"
#include "app/frmMain.h"

#include <QDir>

class MainWindowTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        copyDemoDefaults();
        main = new frmMain;
        services->shell = main;
        services->logger = new frmLogger;
        services->alarmLog = new AlarmLog;
        main->addChild(services->logger);
        main->addChild(services->alarmLog);
        main->show();
        ctrlDataCls& c = *services->ctrlData;
        c.initFiles();
        c.readCtrlNumFile();
        c.activateControllers();
        services->comms->devicesScanComplete = true;
        boxes.clear();
    }
    void TearDown() override {
        // The window goes while the services still exist; the base TearDown destroys them.
        delete main;
        StationTest::TearDown();
    }
    QStringList boxTexts() const {
        QStringList t;
        for (const auto& b : boxes) t << b.text;
        return t;
    }
    frmMain* main = nullptr;
};
