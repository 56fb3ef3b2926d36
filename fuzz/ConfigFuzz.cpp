/*
 * Hands fuzz input to the configurator's readers as files on disk. The first call of feed builds
 * the process's one Folder, with its temporary directory, environment and QApplication. Each call
 * then overwrites the named file, points a new HardwareConfig at that directory and runs the given
 * reader on it.
 */
#include "fuzz/ConfigFuzz.h"

#include "platform/widgets/MsgBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace cfgfuzz {
namespace {
struct Folder {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QApplication> app;

    Folder() {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/kestova-cfgfuzz-XXXXXX")
                                                                        : QDir::tempPath() + QStringLiteral("/kestova-cfgfuzz-XXXXXX");
        dir = std::make_unique<QTemporaryDir>(base);
        qputenv("XDG_CONFIG_HOME", (dir->path() + QStringLiteral("/config")).toLocal8Bit());
        qputenv("KESTOVA_MODSERV_INI", (dir->path() + QStringLiteral("/Modserv.ini")).toLocal8Bit());
        // Has to come before the QApplication below, which picks its platform plugin when
        // constructed; a value already set is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication holds on to argc and argv, so both must live as long as it does.
        static int argc = 1;
        static char name[] = "kestova-config-fuzz";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        QDir().mkpath(dir->path() + QStringLiteral("/Defaults"));
        msg::setHandler([](const msg::Request& r) { return msg::defaultAnswer(r.style); });
    }
};

Folder& folder() {
    static Folder* f = new Folder;  // never destroyed: libFuzzer leaves through exit()
    return *f;
}
}  // namespace

void feed(const char* file, const uint8_t* data, size_t size, const std::function<void(HardwareConfig&)>& read) {
    const QString root = folder().dir->path();
    const QString name = QLatin1String(file);
    QFile f(name == QLatin1String("Modserv.ini") ? root + QStringLiteral("/Modserv.ini") : root + QStringLiteral("/Defaults/") + name);
    // After a failed or short write the reader would run on something other than the input, so the
    // process stops.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
        std::abort();
    f.close();
    HardwareConfig h;
    h.projectFolder = root;
    read(h);
}
}  // namespace cfgfuzz
