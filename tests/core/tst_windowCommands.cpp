/*
 * Triggers menu items of the main window and checks what comes of it: a child window, a modal
 * dialog, a message or an outside viewer. Child windows are looked up in the MDI area once the
 * trigger returns. A modal dialog keeps trigger() from returning, so a timer armed beforehand has
 * to read and close it. The tests bring about refusals by setting shared state in the services,
 * such as the scan flag, rights and logging slots, and recognise them by a message or by the
 * absence of a window.
 */
#include "alarms/frmUserAlms.h"
#include "core/MdiChild.h"
#include "alarms/StatusPages.h"
#include "alarms/WebPageCls.h"
#include "app/frmAbout.h"
#include "app/windowCommands.h"
#include "logging/frmOpMessage.h"
#include "logging/loggingCls.h"
#include "logging/frmLogOv.h"
#include "logging/loggingCls.h"
#include "platform/widgets/Twips.h"
#include "security/frmAuditView.h"
#include "security/securityCls.h"
#include "support/MainWindowFixture.h"
#include "thumbnails/DigitalValues.h"

#include <QTest>
#include <QMdiSubWindow>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QApplication>
#include <QMdiArea>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

class WindowCommandTest : public MainWindowTest {
protected:
    // Gives the first child window of type W, or null when there is none. The pointer must not be
    // used after the window is closed and flushDeletes() has run.
    template <class W>
    W* find() const {
        for (QMdiSubWindow* w : main->mdiArea->subWindowList())
            if (auto* x = qobject_cast<W*>(w)) return x;
        return nullptr;
    }
    // Returns only after a modal dialog opened by the command has closed. Qt ignores the call on a
    // disabled item, so a test that opens a window twice needs the item enabled again.
    void trigger(const char* item) { main->item(QString::fromLatin1(item))->trigger(); }
    // Carries out pending deleteLater() calls at once. The test body does not return to an event
    // loop by itself, so a closed window could otherwise linger.
    void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// The item's enabled state guards against a second window: it is off while the window exists and
// on again once it is gone.
TEST_F(WindowCommandTest, ChildWindowOpensOnceCentredAndRemembersItsPlace) {
    trigger("mnuDigValues");
    auto* grid = find<DigitalValues>();
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(main->item(QStringLiteral("mnuDigValues"))->isEnabled());
    // Its default size, or what its two columns need when that is more.
    EXPECT_EQ(grid->size(), QSize(twips::toPx(4200), twips::toPx(3465)).expandedTo(grid->minimumSizeHint()));
    // In a client area 1000 wide, a window 400 wide should stand at x = 300; two pixels are
    // allowed for rounding and frames.
    const QSize client = main->mdiArea->viewport()->size();
    EXPECT_NEAR(grid->x(), (client.width() - grid->width()) / 2, 2);
    // A place and size unlike the centred default, so finding them again after reopening shows
    // that they were remembered.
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
    // Nothing in this test sets the flag back, so the later refusals of mnuClabels come up with
    // the scan still incomplete.
    services->comms->devicesScanComplete = false;
    trigger("mnuDeviceAlarms");
    EXPECT_EQ(find<frmUserAlms>(), nullptr);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Device Scan"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("All devices have not been scanned.\r\nPlease try feature in a few moments."));

    boxes.clear();
    // Added straight to the main window, without its menu command: a display window merely being
    // open is enough for the refusal.
    auto* ov = new frmLogOv;
    main->addChild(ov);
    ov->show();
    trigger("mnuClabels");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("This operation is not available while display windows are")));
    // Closed and flushed, so that the next refusal can only be due to logging.
    ov->close();
    flushDeletes();

    boxes.clear();
    services->logging->deviceLogActive[kSystemLogSlot] = true;
    trigger("mnuClabels");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Device activation mode can not\r\nbe modified while logging data!"));
    EXPECT_EQ(boxes[0].style, msg::Information);
    // A refused command has to leave the polling interval as it was.
    EXPECT_TRUE(main->commsTimer.interval() == 300);
}

// The page-writing flag is only stored (the page cycle goes on): Device Setup sets it False when
// it opens and True when it closes; Web Server Settings sets it True when it opens (only when
// the right lets it open) and the window clears it as it closes.
TEST_F(WindowCommandTest, SetupWindowsSetThePageFlagAsTheyOpenAndClose) {
    WebPageCls& web = *services->webPage;
    // Set by the timer callback while trigger() is blocked, and read after it returns.
    bool seenOpen = false, flagWhileOpen = false;
    // Waits for the modal window the command opens, notes the flag and presses its button.
    QTimer watch;
    watch.setInterval(20);
    // Call this before trigger(): the dialog's own event loop is what lets the timer run.
    auto closeOpenDialog = [&](const char* button) {
        // Removes the callback of the previous call; otherwise both would run on one tick.
        watch.disconnect();
        // button is captured by value because the parameter is gone when the timer fires. The
        // locals captured by reference outlive the watch's use.
        QObject::connect(&watch, &QTimer::timeout, [&, button] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            // Stopped before the click, so an event loop started by the button cannot enter this
            // callback again.
            watch.stop();
            seenOpen = true;
            flagWhileOpen = web.webpageUpdateDisable;
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (b->text() == QLatin1String(button)) return QTest::mouseClick(b, Qt::LeftButton);
            // With no matching button the dialog is still dismissed; otherwise trigger() would not
            // return and the test would hang.
            d->reject();
        });
        watch.start();
    };
    // Starts as the opposite of the value expected while the window is open, so the change must
    // come from the command.
    web.webpageUpdateDisable = true;
    closeOpenDialog("Cancel");
    trigger("mnuClabels");
    ASSERT_TRUE(seenOpen) << boxes.value(0).text.toStdString();
    EXPECT_FALSE(flagWhileOpen);
    EXPECT_TRUE(web.webpageUpdateDisable);

    seenOpen = false;
    web.webpageUpdateDisable = false;
    closeOpenDialog("Cancel");
    trigger("mnuWeb");
    ASSERT_TRUE(seenOpen);
    EXPECT_TRUE(flagWhileOpen);
    EXPECT_FALSE(web.webpageUpdateDisable);

    // Refused: no window, the flag as it was.
    securityCls& sec = *services->security;
    sec.Enable21Cfr = true;
    sec.CurUserLevel = 1;
    // With security on and the user at level 1, this right decides whether mnuWeb opens its
    // window.
    sec.setOperArray(83, false);
    web.webpageUpdateDisable = true;
    seenOpen = false;
    // Armed although no window is expected: if one did open, it would be noted and closed instead
    // of blocking the test.
    closeOpenDialog("Cancel");
    trigger("mnuWeb");
    EXPECT_FALSE(seenOpen);
    EXPECT_TRUE(web.webpageUpdateDisable);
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
    // Auditing is on, so the missing file shows that the refusal itself left no audit record.
    EXPECT_FALSE(QFile::exists(s.auditPath()));
    // Only the right changes, so the window that now opens is due to it alone.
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
    // The command leaves the working directory at the program's own folder, even when there is no
    // help to show.
    EXPECT_EQ(QDir::currentPath(), QCoreApplication::applicationDirPath());
}

// The help is shown by a viewer program; whenever no help window comes up (the viewer cannot
// start, or ends at once with a failure, as a browser that refuses to run) the user is told.
TEST_F(WindowCommandTest, HelpSaysSoWhenNoViewerWindowComesUp) {
    QTemporaryDir folder;
    const QString help = folder.filePath(QStringLiteral("KestovaHelp.html"));
    // Creates an empty file; the temporary QFile closes it at the end of the statement.
    QFile(help).open(QIODevice::WriteOnly);
    setHelpFileOverride(help);
    // Clears the override and the variable even when an ASSERT leaves the test early. Declared
    // after folder, so it is destroyed first and the override is gone before the help file is.
    struct Back {
        ~Back() {
            setHelpFileOverride(QString());
            qunsetenv("KESTOVA_HELP_VIEWER");
        }
    } back;
    // A viewer that stays up, noting the file it was given.
    const QString shownArgs = folder.filePath(QStringLiteral("args"));
    const QString staying = folder.filePath(QStringLiteral("viewer.sh"));
    {
        // The block closes the script before it is run; Linux refuses to execute a file that is
        // still open for writing.
        QFile script(staying);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // printf adds no newline, so the noted argument can be compared with the path as it
        // stands. The sleep of 30 seconds outlasts the 3.5 second wait below.
        script.write(QStringLiteral("#!/bin/sh\nprintf %s \"$1\" > '%1'\nexec sleep 30\n").arg(shownArgs).toLocal8Bit());
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    // shown means that no message may appear. "true" also ends at once, but with status 0, so an
    // early end counts as a failure only with another status.
    const struct {
        QString viewer;
        bool shown;
    } cases[] = {
        {QStringLiteral("false"), false},                            // ends at once with a failure
        {folder.filePath(QStringLiteral("no-such-viewer")), false},  // cannot start
        {QStringLiteral("sh -c \"exit 3\""), false},
        {QStringLiteral("true"), true},  // handed to a viewer already open
        {staying, true},
    };
    for (const auto& c : cases) {
        boxes.clear();
        qputenv("KESTOVA_HELP_VIEWER", c.viewer.toLocal8Bit());
        trigger("mnuEhelp");
        if (!c.shown) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.isEmpty(); }, 3000)) << c.viewer.toStdString();
            // Leaves time for a second message, so the exact count below catches a failure
            // reported twice.
            QTest::qWait(200);
            ASSERT_EQ(boxes.size(), 1) << c.viewer.toStdString();
            EXPECT_EQ(boxes[0].text, QStringLiteral("Help file damaged or missing!"));
            EXPECT_EQ(boxes[0].title, QStringLiteral("Help"));
        } else {
            QTest::qWait(3500);  // past the time in which a failing viewer ends
            EXPECT_TRUE(boxes.isEmpty()) << c.viewer.toStdString();
        }
    }
    // Only the script in the last row writes this file, so it shows that the viewer was given the
    // help file's full path.
    QFile args(shownArgs);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(args.readAll()), help);
}

TEST_F(WindowCommandTest, AboutShowsTheVersionAndClosesOnEscape) {
    QString version;
    // Armed before the trigger, because the about box is modal and blocks the test body until
    // reject() closes it.
    QTimer::singleShot(50, [&] {
        if (auto* a = qobject_cast<frmAbout*>(QApplication::activeModalWidget())) {
            version = a->lblVersion->text();
            a->cmdSysInfo->click();  // no system-information program on a build machine
            a->reject();             // what Esc does
        }
    });
    trigger("mnuHelpAbout");
    EXPECT_EQ(version, QStringLiteral("Version 1.20.0"));
    // The message is expected only on a machine without such a program, so elsewhere the click
    // goes unchecked.
    if (frmAbout::sysInfoProgram().isEmpty()) {
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, QStringLiteral("System Information Is Unavailable At This Time"));
    }
}

// Needs no station or main window: the box is built with a null parent.
TEST(AboutBox, TextsStandBesideThePictureAndButtonsBelowTheRule) {
    frmAbout a(nullptr);
    a.show();
    const QRect picture(0, 0, twips::toPx(3780), twips::toPx(2970));
    for (QWidget* w : std::initializer_list<QWidget*>{a.lblTitle, a.lblVersion}) {
        EXPECT_FALSE(w->geometry().intersects(picture)) << w->objectName().toStdString();
        EXPECT_TRUE(a.rect().contains(w->geometry()));
        // At least as wide as this word in the label's own font.
        EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(QStringLiteral("Kestova")));
    }
    for (QWidget* b : std::initializer_list<QWidget*>{a.cmdOK, a.cmdSysInfo}) {
        // Strictly below the rule and one pixel more, so a button cannot touch the line.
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
    // Once a match is found, open stays true whatever windows follow.
    for (QMdiSubWindow* w : main->mdiArea->subWindowList()) open = open || qobject_cast<frmOpMessage*>(w);
    EXPECT_TRUE(open);
    services->logging->deviceLogActive[kSystemLogSlot] = false;
}

TEST_F(WindowCommandTest, TheOneSecondTickDrivesTheStatusPages) {
    StatusPages& pages = services->webPage->statusPages();
    // Compared by difference, since ticks may have been counted before the test began.
    const int before = pages.secTickCount;
    // A shorter interval makes the one-second timer fire almost at once. Two further ticks are
    // awaited, which shows that it repeats.
    main->secTimer.setInterval(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pages.secTickCount >= before + 2; }, 5000));
    main->secTimer.setInterval(1000);
}
