#pragma once
// The station as an operator starts it on the demo project: every project file of the demo, the
// configuration read in the start-up's order, the main window at the size of the test screen
// with the error and alarm windows in it. Opens any of the station's windows and dialogs the
// way the operator does (menus, toolbar and window buttons) and hands it to a visitor.
#include "alarms/AlarmLog.h"
#include "app/configReaders.h"
#include "app/frmMain.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/screenConfigCls.h"
#include "core/frmLogger.h"
#include "logging/loggingCls.h"
#include "platform/files/Settings.h"
#include "platform/widgets/Twips.h"
#include "security/securityCls.h"
#include "support/TestSupport.h"
#include "windows/LayoutCheck.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

// The screen the station is looked at on.
inline constexpr QSize kTestScreen(1280, 1024);

class StationWindowsTest : public StationTest {
protected:
    using Visit = std::function<void(QWidget*)>;

    void SetUp() override {
        StationTest::SetUp();
        copyTree(demoFolder(), dir->path());
        prepareProject();
        main = new frmMain;
        services->shell = main;
        readConfigFiles(*services, ConfigRead::StartUp);
        services->screenConfig->readScreenConfigFile();
        main->configMainMenu();
        services->ctrlData->activateControllers();
        services->logging->initLogArray();
        services->comms->devicesScanComplete = true;
        // Every menu command is open to the test's user.
        services->security->Enable21Cfr = false;
        main->setWindowState(Qt::WindowNoState);
        main->setGeometry(QRect(QPoint(0, 0), kTestScreen));
        main->show();
        services->logger = new frmLogger;
        main->addChild(services->logger);
        services->logger->showMinimized();
        services->alarmLog = new AlarmLog;
        main->addChild(services->alarmLog);
        const auto p = settings::readPlace(QStringLiteral("AlarmLog"), 8790, 3165, main->mdiArea->viewport()->size());
        settings::applyPlace(*services->alarmLog, p);
        services->alarmLog->showMinimized();
        boxes.clear();
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != main && w->isVisible() && !w->parent()) w->close();
        delete main;
        StationTest::TearDown();
    }

    // Changes the copied demo before the station reads it.
    virtual void prepareProject() {}

    // Every device and tag name of the demo as long as the configurator and Device Setup let
    // it be, in the widest letter: device names 20, a loop's SP and %Out names 22, every other
    // tag name 20.
    void useLongestNames() {
        QFile f(dir->path() + QStringLiteral("/Defaults/tags.tgn"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = f.readAll().split('\n');
        f.close();
        constexpr int kLines = 11, kTagName = 2, kDeviceName = 3, kPerDevice = 60, kMonitorOffset = 45;
        for (int r = 0; (r + 1) * kLines <= lines.size(); ++r) {
            const int offset = r % kPerDevice;
            const bool spOrOut = offset < kMonitorOffset && offset % 3 != 0;
            auto widest = [&](int line, int length) {
                if (!lines[r * kLines + line].trimmed().isEmpty()) lines[r * kLines + line] = QByteArray(length, 'W') + '\r';
            };
            widest(kTagName, spOrOut ? 22 : 20);
            widest(kDeviceName, 20);
        }
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.join('\n'));
    }

    void trigger(const char* item) { main->item(QString::fromLatin1(item))->trigger(); }

    template <class W>
    W* child() const {
        for (QMdiSubWindow* w : main->mdiArea->subWindowList())
            if (auto* x = qobject_cast<W*>(w)) return x;
        return nullptr;
    }

    // Runs `open`, which shows a modal dialog; the dialog, once up, is visited and closed.
    // False when no modal dialog came up.
    bool visitModal(const std::function<void()>& open, const Visit& visit) {
        bool seen = false;
        // A busy machine may take seconds to bring the dialog up; giving up early would leave it
        // open and the test waiting on it for good.
        QElapsedTimer waited;
        waited.start();
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QPointer<QWidget> m = QApplication::activeModalWidget();
            if (!m) {
                if (waited.elapsed() > 60000) poll.stop();
                return;
            }
            poll.stop();
            seen = true;
            QCoreApplication::sendPostedEvents();
            visit(m);
            // The visit may have closed it already.
            if (!m || !m->isVisible()) return;
            if (auto* d = qobject_cast<QDialog*>(m.data())) d->done(QDialog::Rejected);
            else m->close();
        });
        poll.start();
        open();
        poll.stop();
        return seen;
    }

    frmMain* main = nullptr;
};
