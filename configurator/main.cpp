#include "configurator/frmHardwareConfig.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The driver settings file lies in the station's own configuration folder.
    QApplication::setApplicationName(QStringLiteral("BRK Kestova"));
    QApplication::setOrganizationName(QStringLiteral("BRK"));
    // No display name: the platform would add it to every caption ("Exit App — ...").
    frmHardwareConfig w;
    w.show();
    w.load(QDir::currentPath());
    return app.exec();
}
