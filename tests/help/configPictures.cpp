// Takes the configurator's help pictures: its window over a copy of the demo project, on the
// Main and Loop Setup tabs, saved under the folder that KESTOVA_HELP_PICTURES names.
#include "configurator/frmHardwareConfig.h"
#include "help/helpPictures.h"
#include "platform/MsgBox.h"

#include <QApplication>
#include <QDirIterator>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (helppics::outputFolder().isEmpty()) {
        std::fprintf(stderr, "Set KESTOVA_HELP_PICTURES to the folder for the pictures.\n");
        return 2;
    }
    QDir().mkpath(helppics::outputFolder());
    QTemporaryDir scratch;
    qputenv("XDG_CONFIG_HOME", (scratch.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    const QString demo = QStringLiteral(KESTOVA_SOURCE_DIR "/demo");
    QDirIterator it(demo, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString target = scratch.path() + QStringLiteral("/demo/") + QDir(demo).relativeFilePath(f);
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(f, target);
    }
    qputenv("KESTOVA_MODSERV_INI", (scratch.path() + QStringLiteral("/demo/Modserv.ini")).toLocal8Bit());
    msg::setHandler([](const msg::Request& r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return msg::defaultAnswer(r.style);
    });
    frmHardwareConfig w;
    w.show();
    w.load(scratch.path() + QStringLiteral("/demo"));
    QTest::qWait(1500);
    helppics::save(&w, QStringLiteral("configurator-main"));
    w.setupTab->setCurrentIndex(1);
    QTest::qWait(800);
    helppics::save(&w, QStringLiteral("configurator-loops"));
    w.hide();
    return 0;
}
