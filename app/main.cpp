#include "core/Services.h"
#include "core/frmSplash.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BRK Kestova"));
    QApplication::setOrganizationName(QStringLiteral("BRK"));
    QApplication::setQuitOnLastWindowClosed(false);
    Services services;
    Services::setCurrent(&services);
    auto* splash = new frmSplash(services);
    splash->load();
    return app.exec();
}
