// A daily alarm log shown in the alarm log viewer, and the same file searched by the custom report.
#include "alarms/AlarmReport.h"
#include "alarms/AlmLogViewer.h"
#include "fuzz/FuzzStation.h"
#include "platform/files/TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::station();
    static auto* viewer = new AlmLogViewer;  // one window: making one per input is the slow part
    fuzz::putDefault("fuzz.alf", fuzz::bytes(data, size));
    viewer->showFile(fuzz::defaultsPath("fuzz.alf"));
    if (const auto lines = textfile::readLines(fuzz::defaultsPath("fuzz.alf")))
        (void)alfMatches(*lines, QStringLiteral("alarm"));
    return 0;
}
