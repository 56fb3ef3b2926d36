/*
 * Starts Qt, makes one Services object current and lets the splash window bring up the station.
 */
#include "core/Services.h"
#include "core/appIcon.h"
#include "app/frmSplash.h"
#include "platform/widgets/WindowFrame.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BRK Kestova"));
    QApplication::setOrganizationName(QStringLiteral("BRK"));
    // Closing the last visible window must not end the event loop by itself.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(appIcon());
    frame::keepSeparateWindows();
    Services services;
    Services::setCurrent(&services);
    auto* splash = new frmSplash(services);
    splash->load();
    return app.exec();
}
