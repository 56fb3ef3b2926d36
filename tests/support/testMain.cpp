#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {
bool finished = false;
// A test that ends the process (exit()) must not pass unnoticed when the binary runs by hand.
void endedEarly() {
    if (finished) return;
    std::fputs("FAILED: the test process ended before its tests finished\n", stderr);
    std::_Exit(1);
}
}  // namespace

int main(int argc, char** argv) {
    // Windows are created off screen unless a display is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and data of the run live in a folder of their own, never in the user's.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    std::atexit(endedEarly);
    const int rc = RUN_ALL_TESTS();
    finished = true;
    return rc;
}
