#include "alarms/frmUserAlms.h"
#include "core/MdiChild.h"
#include "app/frmAbout.h"
#include "logging/frmOpMessage.h"
#include "logging/loggingCls.h"
#include "logging/frmLogOv.h"
#include "logging/loggingCls.h"
#include "platform/Twips.h"
#include "security/frmAuditView.h"
#include "security/securityCls.h"
#include "support/MainWindowFixture.h"
#include "thumbnails/DigitalValues.h"

#include <QMdiSubWindow>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QApplication>
#include <QMdiArea>
#include <QPushButton>
#include <QTimer>

class WindowCommandTest : public MainWindowTest {
protected:
    template <class W>
    W* find() const {
        for (QMdiSubWindow* w : main->mdiArea->subWindowList())
            if (auto* x = qobject_cast<W*>(w)) return x;
        return nullptr;
    }
    void trigger(const char* item) { main->item(QString::fromLatin1(item))->trigger(); }
    void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(WindowCommandTest, ChildWindowOpensOnceCentredAndRemembersItsPlace) {
    trigger("mnuDigValues");
    auto* grid = find<DigitalValues>();
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(main->item(QStringLiteral("mnuDigValues"))->isEnabled());
    EXPECT_EQ(grid->size(), QSize(twips::toPx(4200), twips::toPx(3465)));
    const QSize client = main->mdiArea->viewport()->size();
    EXPECT_NEAR(grid->x(), (client.width() - grid->width()) / 2, 2);
    grid->setGeometry(10, 20, 400, 300);
    grid->close();
    flushDeletes();
    EXPECT_TRUE(main->item(QStringLiteral("mnuDigValues"))->isEnabled());
    trigger("mnuDigValues");
    grid = find<DigitalValues>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->geometry(), QRect(10, 20, 400, 300));
    // A close while minimised is refused.
    grid->showMinimized();
    EXPECT_FALSE(grid->close());
}

TEST_F(WindowCommandTest, ScanAndLoggingRefusals) {
    services->comms->devicesScanComplete = false;
    trigger("mnuDeviceAlarms");
    EXPECT_EQ(find<frmUserAlms>(), nullptr);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Device Scan"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("All devices have not been scanned.\r\nPlease try feature in a few moments."));

    boxes.clear();
    auto* ov = new frmLogOv;
    main->addChild(ov);
    ov->show();
    trigger("mnuClabels");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("This operation is not available while display windows are")));
    ov->close();
    flushDeletes();

    boxes.clear();
    services->logging->deviceLogActive[kSystemLogSlot] = true;
    trigger("mnuClabels");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Device activation mode can not\r\nbe modified while logging data!"));
    EXPECT_EQ(boxes[0].style, msg::Information);
    EXPECT_TRUE(main->commsTimer.interval() == 300);
}

TEST_F(WindowCommandTest, RightsAreCheckedWithoutAudit) {
    securityCls& s = *services->security;
    s.Enable21Cfr = true;
    s.AuditOn = true;
    s.CurUserName = QStringLiteral("op");
    s.CurUserFullName = QStringLiteral("Op One");
    s.CurUserLevel = 1;
    s.setOperArray(62, false);
    trigger("mnuAudit");
    EXPECT_EQ(find<frmAuditView>(), nullptr);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Access denied to operator level security!"));
    EXPECT_TRUE(main->item(QStringLiteral("mnuAudit"))->isEnabled());
    EXPECT_FALSE(QFile::exists(s.auditPath()));
    s.setOperArray(62, true);
    trigger("mnuAudit");
    EXPECT_NE(find<frmAuditView>(), nullptr);
    EXPECT_FALSE(main->item(QStringLiteral("mnuAudit"))->isEnabled());
}

TEST_F(WindowCommandTest, AlarmLogComesBackAtNormalSize) {
    services->alarmLog->showMinimized();
    trigger("mnuAlarmLog");
    EXPECT_FALSE(services->alarmLog->isMinimized());
    EXPECT_FALSE(services->alarmLog->isMaximized());
}

TEST_F(WindowCommandTest, HelpWithoutItsFileSaysSo) {
    trigger("mnuEhelp");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Help file damaged or missing!"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Help"));
    EXPECT_TRUE(boxes[0].positioned);
    EXPECT_EQ(QDir::currentPath(), QCoreApplication::applicationDirPath());
}

TEST_F(WindowCommandTest, AboutShowsTheVersionAndClosesOnEscape) {
    QString version;
    QTimer::singleShot(50, [&] {
        if (auto* a = qobject_cast<frmAbout*>(QApplication::activeModalWidget())) {
            version = a->lblVersion->text();
            a->cmdSysInfo->click();  // no system-information program on a build machine
            a->reject();             // what Esc does
        }
    });
    trigger("mnuHelpAbout");
    EXPECT_EQ(version, QStringLiteral("Version 1.20.0"));
    if (frmAbout::sysInfoProgram().isEmpty()) {
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, QStringLiteral("System Information Is Unavailable At This Time"));
    }
}

TEST(AboutBox, TextsStandBesideThePictureAndButtonsBelowTheRule) {
    frmAbout a(nullptr);
    a.show();
    const QRect picture(0, 0, twips::toPx(3780), twips::toPx(2970));
    for (QWidget* w : std::initializer_list<QWidget*>{a.lblTitle, a.lblVersion}) {
        EXPECT_FALSE(w->geometry().intersects(picture)) << w->objectName().toStdString();
        EXPECT_TRUE(a.rect().contains(w->geometry()));
        EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(QStringLiteral("Kestova")));
    }
    for (QWidget* b : std::initializer_list<QWidget*>{a.cmdOK, a.cmdSysInfo}) {
        EXPECT_GT(b->geometry().top(), twips::toPx(2955) + 1);
        EXPECT_TRUE(a.rect().contains(b->geometry()));
    }
}

TEST_F(WindowCommandTest, OperatorMessageOpensOnlyWhileTheSystemLogRuns) {
    main->item(QStringLiteral("opMessage"))->trigger();
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("System Data Logging must be active to write\r\noperator messages to file.")});
    services->logging->deviceLogActive[kSystemLogSlot] = true;
    main->item(QStringLiteral("opMessage"))->trigger();
    bool open = false;
    for (QMdiSubWindow* w : main->mdiArea->subWindowList()) open = open || qobject_cast<frmOpMessage*>(w);
    EXPECT_TRUE(open);
    services->logging->deviceLogActive[kSystemLogSlot] = false;
}
