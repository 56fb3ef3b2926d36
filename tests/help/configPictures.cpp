// Takes the configurator's help pictures: its window over a copy of the demo project, on the
// Main and Loop Setup tabs, saved under the folder that KESTOVA_HELP_PICTURES names.
#include "configurator/frmHardwareConfig.h"
#include "help/helpPictures.h"
#include "platform/widgets/MsgBox.h"
#include "support/TypeText.h"

#include <QApplication>
#include <QDirIterator>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (!helppics::makeOutputFolder()) return 2;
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

    // A character the project's files cannot hold, typed into a name: refused, with a note under
    // the box. The note is a window of its own, so the picture is taken from the screen.
    const QModelIndex loop1 = w.loopGrid->model()->index(1, 0);
    QTest::mouseClick(w.loopGrid->viewport(), Qt::LeftButton, {}, w.loopGrid->visualRect(loop1).center());
    QTest::qWait(500);
    w.activateWindow();
    w.pvTagTxt->setFocus();
    w.pvTagTxt->end(false);
    typeText(w.pvTagTxt, QStringLiteral("\u2126"));
    QTest::qWait(800);
    QRect area(w.mapToGlobal(QPoint(0, 0)).x(), w.pvTagTxt->mapToGlobal(QPoint(0, 0)).y() - 8, 700, w.pvTagTxt->height() * 3);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("boxNote") && top->isVisible())
            area.setBottomRight(QPoint(std::max(area.right(), top->geometry().right() + 12), top->geometry().bottom() + 8));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        helppics::save(screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage(),
                       QStringLiteral("configurator-latin1"));
    w.hide();
    return 0;
}
