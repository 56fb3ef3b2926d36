// The automatic log-out under the windows opened by a right, each opened through its own menu
// item as the administrator of the demo project, with the main window's one-second timer
// running: a window the station's own identity may not open closes as its Close does, one it
// may open stays and checks each action with the rights of whoever is logged on, and no action
// a person takes afterwards is written to the audit trail as "Kestova System".
#include "SecurityFixture.h"

#include "alarms/AlarmLog.h"
#include "app/frmMain.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/frmLogger.h"
#include "logging/loggingCls.h"
#include "security/frmLogin.h"
#include "security/frmPasswords.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

namespace {
class AutoLogOutTest : public SecurityTest {
protected:
    void SetUp() override {
        SecurityTest::SetUp();
        copyDemoDefaults();
        sec().readUserRights();  // the demo's levels: the System level may open only the display windows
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
        putUser(0, QStringLiteral("kadmin"), QStringLiteral("Demo Administrator"), 3, QStringLiteral("adminpw"));
        putUser(1, QStringLiteral("tester"), QStringLiteral("Idle Tester"), 1, QStringLiteral("testerpw"));
        sec().Enable21Cfr = true;
        sec().AuditOn = true;
        sec().AutoLogOut = true;
        sec().LogOutTime = 10;
        active();
        logOnAs(0);
        boxes.clear();
    }
    void TearDown() override {
        services->shell = nullptr;
        delete main;
        SecurityTest::TearDown();
    }
    // Input just came: the log-out is ten seconds away.
    void active() {
        services->idle.setNowForTest(0);
        services->idle.touch();
    }
    // Nobody has touched the station for 15 s: the next tick of the main window logs out.
    void idle() { services->idle.setNowForTest(15000); }
    // The main window's next tick has logged the user out.
    void loggedOut() { ASSERT_TRUE(QTest::qWaitFor([&] { return sec().CurUserLevel == 0; }, 3000)); }
    QAction* item(const char* name) { return main->item(QLatin1String(name)); }
    QStringList systemLines() const { return auditLines().filter(QStringLiteral(",Kestova System,")); }

    frmMain* main = nullptr;
};

// What a window opened by its menu item did once the station went idle past the log-out time.
struct Outcome {
    QString window;
    bool stillOpen = false;
};

TEST_F(AutoLogOutTest, EveryWindowOpenedByARightClosesUnlessTheStationsOwnIdentityMayOpenIt) {
    struct Row {
        const char* item;
        const char* window;
        int right;
        bool modal;
    };
    const Row rows[] = {
        {"mnuSecurity", "frmPasswords", 74, true},        {"mnuClabels", "frmControlSetup", 67, true},
        {"mnuDataSave", "frmLoggingSetup", 69, true},     {"mnuRelayCard", "frmRelayCard", 85, true},
        {"mnuEmail", "frmEmailSettings", 79, true},       {"mnuWeb", "frmWebServer", 83, true},
        {"mnuDigValues", "DigitalValues", 44, false},     {"mnuHistory", "frmHistory", 52, false},
        {"mnuAudit", "frmAuditView", 62, false},          {"mnuAddBank1", "frmMainDisplay", 66, false},
        {"mnuTrend1", "Ctrend1", 46, false},              {"mnuTune", "frmTuneSettings", 87, false},
        {"opMessage", "frmOpMessage", 73, false},
    };
    for (const Row& r : rows) {
        // Each window twice: the System level without the window's right, then with it.
        for (const bool systemMay : {false, true}) {
            SCOPED_TRACE(std::string(r.item) + (systemMay ? " (System may open it)" : ""));
            sec().setSysArray(r.right, systemMay);
            // The operator message needs the system log running; Device Setup refuses to open then.
            services->logging->deviceLogActive[kSystemLogSlot] = QLatin1String(r.item) == QLatin1String("opMessage");
            active();
            logOnAs(0);
            Outcome out;
            if (r.modal) {
                auto watch = onNextModal<QDialog>([&](QDialog& d) {
                    out.window = QString::fromLatin1(d.metaObject()->className());
                    QPointer<QDialog> p(&d);
                    idle();
                    loggedOut();
                    (void)QTest::qWaitFor([&] { return !p || !p->isVisible(); }, 600);
                    out.stillOpen = p && p->isVisible();
                    if (out.stillOpen) p->reject();
                });
                item(r.item)->trigger();
                delete watch;
            } else {
                const QList<QMdiSubWindow*> before = main->mdiArea->subWindowList();
                item(r.item)->trigger();
                QPointer<QMdiSubWindow> w;
                for (QMdiSubWindow* s : main->mdiArea->subWindowList())
                    if (!before.contains(s)) w = s;
                ASSERT_TRUE(w) << boxTexts().join(QLatin1Char('|')).toStdString();
                out.window = QString::fromLatin1(w->metaObject()->className());
                idle();
                loggedOut();
                (void)QTest::qWaitFor([&] { return !w || !w->isVisible(); }, 600);
                out.stillOpen = w && w->isVisible();
                if (w) {
                    w->showNormal();
                    w->close();
                }
            }
            EXPECT_EQ(out.window, QLatin1String(r.window));
            EXPECT_EQ(sec().CurUserFullName, QStringLiteral("Kestova System"));
            EXPECT_EQ(out.stillOpen, systemMay);
            QTest::qWait(50);
        }
    }
    EXPECT_EQ(systemLines(), QStringList());
}

TEST_F(AutoLogOutTest, SystemSecurityOpenedWithARelogOnCannotAddAUserAfterTheLogOut) {
    // Security with re-authentication: the administrator logs on again to open the window.
    sec().AuthUser = true;
    sec().setSystemUser();
    onNextModal<frmLogin>([](frmLogin& w) {
        w.UserName->setText(QStringLiteral("kadmin"));
        w.txtPassword->setText(QStringLiteral("adminpw"));
        w.cmdOK->click();
    });
    bool closedByItself = false;
    auto watch = onNextModal<frmPasswords>([&](frmPasswords& w) {
        w.userIDTxt->setText(QStringLiteral("idletester"));
        w.nameTxt->setText(QStringLiteral("Idle Tester Two"));
        w.pswrdTxt->setText(QStringLiteral("secret99"));
        w.cPswrdTxt->setText(QStringLiteral("secret99"));
        QPointer<frmPasswords> p(&w);
        idle();
        closedByItself = QTest::qWaitFor([&] { return !p || !p->isVisible(); }, 3000);
        if (!closedByItself) w.reject();
    });
    item("mnuSecurity")->trigger();
    delete watch;
    EXPECT_TRUE(closedByItself);
    EXPECT_EQ(auditLines(), QStringList{auditLine(QStringLiteral("Demo Administrator"), QStringLiteral("System"),
                                                  QStringLiteral("Access system security"))});
    for (int i = 0; i <= sec().UserArraySize(); ++i) EXPECT_NE(sec().UserAry(securityCls::userId, i), QStringLiteral("idletester"));
}

TEST_F(AutoLogOutTest, ADeletionAnsweredAfterTheLogOutClosedTheWindowDeletesNothing) {
    // The administrator asks to delete a user and walks away; the log-out comes while the
    // question is open, and the answer is given afterwards.
    for (const bool logOutFirst : {true, false}) {
        SCOPED_TRACE(logOutFirst ? "log-out while asked" : "no log-out");
        active();
        logOnAs(0);
        putUser(1, QStringLiteral("tester"), QStringLiteral("Idle Tester"), 1, QStringLiteral("testerpw"));
        msg::setHandler([&](const msg::Request& r) {
            boxes << r;
            if (logOutFirst && r.text.startsWith(QStringLiteral("Delete User "))) {
                idle();
                QTest::qWait(1500);  // the main window's tick logs out meanwhile
            }
            return r.text.startsWith(QStringLiteral("Delete User ")) ? msg::Yes : msg::defaultAnswer(r.style);
        });
        auto watch = onNextModal<frmPasswords>([&](frmPasswords& w) {
            w.secTab->setCurrentIndex(1);
            QTest::qWait(10);
            const QRect cell = w.userListGrid->visualRect(w.userListGrid->model()->index(1, 1));
            QTest::mouseClick(w.userListGrid->viewport(), Qt::LeftButton, {}, cell.center());
            ASSERT_EQ(w.f_gridRowSelect, 2);
            QTest::mouseClick(w.deleteBtn, Qt::LeftButton);
            if (w.isVisible()) w.reject();
        });
        item("mnuSecurity")->trigger();
        delete watch;
        EXPECT_EQ(sec().UserAry(securityCls::userId, 1) == QStringLiteral("tester"), logOutFirst);
        const QStringList deleted = auditLines().filter(QStringLiteral("User Idle Tester deleted from system."));
        EXPECT_EQ(deleted.size(), logOutFirst ? 0 : 1);
        if (!logOutFirst) {
            ASSERT_EQ(deleted.size(), 1);
            EXPECT_TRUE(deleted[0].contains(QStringLiteral(",Demo Administrator,")));
        }
    }
    EXPECT_EQ(systemLines(), QStringList());
}

TEST_F(AutoLogOutTest, AWindowThatStaysChecksTheNextActionWithTheRightsLeftAfterTheLogOut) {
    // The digital values: the System level may open them but not print them.
    ASSERT_TRUE(sec().SysArray(44));
    ASSERT_FALSE(sec().SysArray(45));
    item("mnuDigValues")->trigger();
    QMdiSubWindow* w = main->mdiArea->activeSubWindow();
    ASSERT_TRUE(w);
    ASSERT_EQ(QString::fromLatin1(w->metaObject()->className()), QStringLiteral("DigitalValues"));
    idle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sec().CurUserLevel == 0; }, 3000));
    QTest::qWait(300);
    ASSERT_TRUE(w->isVisible());
    active();
    QToolBar* bar = w->findChild<QToolBar*>();
    ASSERT_TRUE(bar);
    bar->actions().first()->trigger();  // Print
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Access denied to system level security!")});
    EXPECT_TRUE(auditLines().isEmpty());
}

TEST_F(AutoLogOutTest, NothingClosesWhenNobodyWasLoggedOnOrTheStationIsInUse) {
    sec().setSysArray(67, false);
    for (const bool person : {false, true}) {
        SCOPED_TRACE(person ? "in use" : "nobody logged on");
        active();
        if (person) {
            logOnAs(0);
        } else {
            // Opened by nobody while security was off, and security switched on since: the
            // log-out takes nobody away.
            sec().setSystemUser();
            sec().Enable21Cfr = false;
        }
        bool stayed = false;
        auto watch = onNextModal<QDialog>([&](QDialog& d) {
            sec().Enable21Cfr = true;
            // Ticks go on; the station is idle only when nobody is logged on.
            if (!person) idle();
            QTest::qWait(2500);
            stayed = d.isVisible();
            d.reject();
        });
        item("mnuClabels")->trigger();
        delete watch;
        EXPECT_TRUE(stayed);
    }
}
}  // namespace
