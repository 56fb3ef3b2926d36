#include "fuzz/FuzzStation.h"

#include "app/createServices.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "platform/widgets/MsgBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdlib>

namespace fuzz {
namespace {
struct Station {
    std::unique_ptr<QTemporaryDir> home, project;
    std::unique_ptr<QApplication> app;
    Services services;

    Station() {
        // Settings and project files of the run live in folders of their own, never the user's;
        // a memory-backed folder when there is one, as every input rewrites a file.
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/kestova-fuzz-XXXXXX")
                                                                        : QDir::tempPath() + QStringLiteral("/kestova-fuzz-XXXXXX");
        home = std::make_unique<QTemporaryDir>(base);
        project = std::make_unique<QTemporaryDir>(base);
        qputenv("XDG_CONFIG_HOME", (home->path() + QStringLiteral("/config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home->path() + QStringLiteral("/data")).toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", home->path().toLocal8Bit());
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "kestova-fuzz";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        Services::setCurrent(&services);
        createServices(services);
        services.fileIo->defaultFilePath = project->path();
        QDir().mkpath(project->path() + QStringLiteral("/Defaults"));
        msg::setHandler([](const msg::Request& r) { return msg::defaultAnswer(r.style); });
        msg::setInputHandler([](const QString&, const QString&) { return QString(); });
        // Fonts are set up once per process, by the first widget: do it here, before the inputs,
        // so the leak check of each input sees only what that input allocated.
        QTreeWidget warm;
        (void)QFontMetrics(warm.font()).height();
    }
};
}  // namespace

// libFuzzer calls this once before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    station();
    return 0;
}

Services& station() {
    // Never destroyed: libFuzzer leaves through exit() from inside a run.
    static Station* s = new Station;
    return s->services;
}

void relink() { linkServices(station()); }

QString defaultsPath(const char* name) {
    return station().fileIo->defaultFilePath + QStringLiteral("/Defaults/") + QLatin1String(name);
}

void putDefault(const char* name, const QByteArray& content) {
    QFile f(defaultsPath(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size()) std::abort();
}

QByteArray cipherFile(const QByteArray& input) {
    if (!input.startsWith('P')) return input;
    QByteArray out;
    for (const QByteArray& line : input.mid(1).split('\n')) {
        QByteArray l = line;
        if (l.endsWith('\r')) l.chop(1);
        // An empty line stays empty: it ends these files.
        if (l.isEmpty()) out += "\r\n";
        else out += station().fileIo->encryptData(QString::fromLatin1(l)).toLatin1() + "\r\n";
    }
    return out;
}
}  // namespace fuzz
