/*
 * Brings the station up behind a splash window. load() creates the services and the hidden main
 * window, takes the single-instance lock, reads the configuration and starts Timer1. onTick() lets
 * the first ticks pass, then opens the error and alarm windows inside the main window, removes the
 * splash and starts the shared timers. Both halves work on the same Services object and on m_main,
 * so load() has to finish before the first tick can do anything useful.
 */
#include "app/createServices.h"
#include "app/frmSplash.h"

#include "alarms/AduCardCls.h"
#include "alarms/AlarmLog.h"
#include "comms/ctrlDataCls.h"
#include "comms/screenConfigCls.h"
#include "core/PrivateFiles.h"
#include "core/ProcessExit.h"
#include "app/configReaders.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "core/fileIoCls.h"
#include "core/frmLogger.h"
#include "app/frmMain.h"
#include "app/projectLoadMarker.h"
#include "logging/loggingCls.h"
#include "platform/widgets/MsgBox.h"
#include "platform/files/Settings.h"
#include "platform/widgets/Twips.h"
#include "security/securityCls.h"

#include <QDir>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QPainter>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

// Exit code 1 marks the failed start; the message box comes first because nothing can be shown
// after endNow.
void startupFailure() {
    msg::box(QStringLiteral("The application has encountered and error while initializing data.\r\n"
                            "This is probably due to a file that is missing.\r\n"
                            "Please re-install software from the CD or orig source."),
             msg::Critical | msg::OKOnly);
    processexit::endNow(1);
}

QString frmSplash::versionText() {
    return QStringLiteral("Version %1.%2.%3").arg(KESTOVA_VERSION_MAJOR).arg(KESTOVA_VERSION_MINOR).arg(KESTOVA_VERSION_PATCH);
}

frmSplash::frmSplash(Services& services) : QDialog(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), m_svc(services) {
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(twips::toPx(5940), twips::toPx(4275));
    auto* lay = new QVBoxLayout(this);
    lay->addStretch(3);
    iLabelX1 = new QLabel(QStringLiteral("Initializing System, Please Wait!"), this);
    versionLab = new QLabel(this);
    for (QLabel* l : {iLabelX1, versionLab}) {
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("color: white;"));
        lay->addWidget(l);
    }
    lay->addStretch(1);
    // Only the interval is set here; load() starts the timer once the configuration has been read.
    Timer1.setInterval(200);
    connect(&Timer1, &QTimer::timeout, this, &frmSplash::onTick);
}

void frmSplash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0x12, 0x3a, 0x6b));
    g.setColorAt(1, QColor(0x06, 0x14, 0x2a));
    p.fillRect(rect(), g);
    QFont f = font();
    f.setPointSize(28);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // The title is centred in the upper two thirds, clear of the labels: at a height of 300 the
    // rectangle ends at 200 and the text sits around 100.
    p.drawText(rect().adjusted(0, 0, 0, -height() / 3), Qt::AlignCenter, QStringLiteral("BRK Kestova"));
}

void frmSplash::load() {
    // 1-2: the global services in their fixed order, then the cipher.
    createServices(m_svc);
    // 3: the hidden main window; its own load maximises it and selects real-time mode.
    m_main = new frmMain;
    // Set before the configuration is read, so code that reaches the window through the shell
    // finds it.
    m_svc.shell = m_main;
    m_svc.idle.install();
    try {
        versionLab->setText(versionText());
        theCount = 1;
        // The working directory at start becomes the default path, and it is set before
        // projectPath is asked for the Defaults folder.
        m_svc.fileIo->defaultFilePath = QDir::currentPath();
        m_svc.aduCard->openAduDev();
        if (!checkPrevInstance()) return;
        // A project copied with `cp -r` may have brought users, rights and mail settings in
        // readable by others: they are the owner's alone again before anything reads them.
        privatefiles::tighten(m_svc.fileIo->projectPath(QStringLiteral("\\Defaults\\")));
        readConfiguration();
        // Tested after readConfiguration(), because the security options come from the files read
        // there.
        if (m_svc.security->Enable21Cfr && m_svc.security->AuditOn)
            m_svc.security->sysWriteAtrail(QStringLiteral("System"), QStringLiteral("System Started"));
        loadmarker::reportInterruptedLoad(m_svc);
    } catch (...) {
        startupFailure();
        return;
    }
    Timer1.start();
    // Subtracting the window's own centre gives its top left corner: screen centre 960,540 less
    // 200,150 puts it at 760,390.
    if (QScreen* s = screen()) move(s->geometry().center() - rect().center());
    show();
}

bool frmSplash::checkPrevInstance() {
    if (m_svc.instanceLock.acquire()) return true;
    Timer1.stop();
    msg::box(QStringLiteral("The application is already running! Please check the\r\ntaskbar or background window for active version."),
             msg::Question | msg::OKOnly, msg::appTitle());
    processexit::endNow(1);
    return false;
}

void frmSplash::readConfiguration() {
    readConfigFiles(m_svc, ConfigRead::StartUp);
    // The screen options have to be read before configMainMenu(), which hides menu items according
    // to them.
    m_svc.screenConfig->readScreenConfigFile();
    m_main->configMainMenu();
    m_svc.ctrlData->activateControllers();
    m_svc.logging->initLogArray();
}

void frmSplash::onTick() {
    // theCount starts at 1, so nine ticks only raise it to 10 and the tenth, making it 11, goes
    // on: about two seconds at 200 ms.
    if (++theCount <= 10) return;
    frmMain* main = m_main;
    // Runs one piece of the hand-over and reports whatever it throws, so a failure in one step
    // does not keep the later ones from running.
    auto step = [this](const std::function<void()>& fn) {
        try {
            fn();
        } catch (const KestovaError& e) {
            m_svc.error->errorToUser(QStringLiteral("splashScreenTimer1"), e.failure());
        } catch (...) {
            m_svc.error->errorToUser(QStringLiteral("splashScreenTimer1"), Failure{failure::InvalidCall, QStringLiteral("Invalid procedure call or argument")});
        }
    };
    // Stopped first, since a message box in a later step runs the event loop and another tick
    // would open the windows again.
    step([this] { Timer1.stop(); });
    step([&] {
        m_svc.logger = new frmLogger;
        main->addChild(m_svc.logger);
        // Showing the first child makes the main window visible, maximised (filling the screen
        // also where no window manager maximises it).
        if (QScreen* sc = main->screen()) main->setGeometry(sc->availableGeometry());
        main->showMaximized();
        m_svc.logger->showMinimized();
    });
    step([&] {
        auto* a = new AlarmLog;
        m_svc.alarmLog = a;
        main->addChild(a);
        // Read after the main window has been maximised, because the saved place is worked out
        // against the current size of the MDI area.
        const auto p = settings::readPlace(QStringLiteral("AlarmLog"), 8790, 3165, main->mdiArea->viewport()->size());
        settings::applyPlace(*a, p);
    });
    step([this] {
        m_svc.alarmLog->setStatusText(QStringLiteral("Total number of system alarms is ") +
                                      QString::number(m_svc.alarmLog->Grid1->rowCount()));
    });
    step([this] { m_svc.alarmLog->showMinimized(); });
    step([this] {
        hide();
        // Deletion waits until control is back in the event loop, so the steps below may still use
        // this object.
        deleteLater();
    });
    step([main] { main->setWindowTitle(QStringLiteral("BRK Kestova")); });
    step([this, main] {
        main->commsTimer.start();
        main->guiTimer.start();
        m_svc.alarmLog->Timer1.start();
    });
}
