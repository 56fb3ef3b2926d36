/*
 * Gives each station test a fresh service set over a temporary project folder and takes it down
 * again. SetUp clears the saved settings, publishes the services and routes message boxes into a
 * list; TearDown undoes this in reverse, so that no global hook or pointer outlives the test. The
 * main window fixture adds a window that must be deleted before the services. The free functions
 * copy folders, click check boxes and prepare a child's environment.
 */
#include "app/createServices.h"
#include "support/TestSupport.h"

#include "comms/commsCls.h"

#include "core/Clock.h"
#include "core/fileIoCls.h"
#include "app/frmMain.h"
#include "platform/widgets/CommonDialog.h"
#include "platform/peripherals/Printing.h"
#include "platform/files/Settings.h"

#include <QAbstractItemView>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

void clickCheckBox(QAbstractItemView* view, const QModelIndex& index) {
    // visualRect gives viewport coordinates, so the item must be scrolled into view or the click
    // would land outside.
    view->scrollTo(index);
    QStyleOptionViewItem opt;
    opt.initFrom(view->viewport());
    opt.rect = view->visualRect(index);
    opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    opt.text = index.data().toString();
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

QString demoFolder() { return QStringLiteral(KESTOVA_SOURCE_DIR "/demo"); }

// Merges into an existing folder: other files already in the target stay, and empty source folders
// are not created.
void copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString rel = QDir(from).relativeFilePath(f);
        QDir().mkpath(QFileInfo(to + QLatin1Char('/') + rel).path());
        // QFile::copy refuses to overwrite, so an older copy has to go first.
        QFile::remove(to + QLatin1Char('/') + rel);
        QFile::copy(f, to + QLatin1Char('/') + rel);
    }
}

void StationTest::SetUp() {
    settings::open()->clear();  // every test starts from no saved settings
    dir = std::make_unique<QTemporaryDir>();
    services = std::make_unique<Services>();
    Services::setCurrent(services.get());
    createServices(*services);
    services->fileIo->defaultFilePath = dir->path();
    msg::setHandler([this](const msg::Request& r) {
        boxes << r;
        // A non-zero nextAnswer is not used up: it answers each later box too, until the test
        // changes it.
        return nextAnswer ? nextAnswer : msg::defaultAnswer(r.style);
    });
}

void StationTest::useUnreachableWriteControl() {
    SerialSettings none;
    none.port = dir->path() + QStringLiteral("/no-such-port");
    unreachableBus = std::make_unique<ModbusBus>(none);
    services->comms->simActive = false;
    services->comms->modbusWriteControl = unreachableBus->channel();
    // The write path learns of each write's end from the polling engine; here it ends at once.
    QObject::connect(services->comms->modbusWriteControl, &ModbusChannel::commError, [this] {
        // Marked as failed before writeFinished runs, so that the code it calls already finds the
        // result.
        services->comms->lastWriteComplete = false;
        services->comms->writeFinished();
    });
}

void StationTest::TearDown() {
    // Hooks a test may have set: the next test meets the real dialogs, printers and clock.
    msg::setHandler({});
    CommonDialog::setHandler({});
    printing::setPdfTarget(QString());
    printing::setPdfCopies(1);
    printing::setJobObserver({});
    printing::setDialogObserver({});
    clockx::setSource({});
    // comms must let go of the channel before the bus behind it is destroyed.
    if (unreachableBus) services->comms->modbusWriteControl = nullptr;
    unreachableBus.reset();
    Services::setCurrent(nullptr);
    services.reset();
    // The folder goes last, because the services' default file path points into it.
    dir.reset();
}

QString StationTest::projectPath(const QString& sub) const { return dir->path() + QLatin1Char('/') + sub; }

void StationTest::writeProjectFile(const QString& sub, const QByteArray& content) {
    const QString path = projectPath(sub);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A failed ASSERT leaves this function only; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

void StationTest::copyDemoDefaults() { copyTree(demoFolder() + QStringLiteral("/Defaults"), projectPath(QStringLiteral("Defaults"))); }

void MainWindowOnlyTest::SetUp() {
    StationTest::SetUp();
    newMainWindow();
}

void MainWindowOnlyTest::TearDown() {
    delete main;
    main = nullptr;
    StationTest::TearDown();
}

void MainWindowOnlyTest::newMainWindow() {
    // Null on the first call, which delete accepts.
    delete main;
    main = new frmMain;
    services->shell = main;
}

QProcessEnvironment killableChildEnvironment(const QString& scratch) {
    QDir().mkpath(scratch);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // GoogleTest creates the file named here at start and removes it on a normal exit, so a killed
    // child would leave it behind as a sign of failure.
    env.remove(QStringLiteral("TEST_PREMATURE_EXIT_FILE"));
    env.insert(QStringLiteral("TMPDIR"), scratch);
    return env;
}
