#pragma once
// The station's services for a benchmark, with a folder of its own for its files and every
// message box answered with its default; each benchmark sets up what it measures on top.
#include "app/createServices.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "platform/widgets/MsgBox.h"

#include <QStandardPaths>
#include <QTemporaryDir>

struct BenchStation {
    QTemporaryDir dir;
    Services s;

    BenchStation() {
        QStandardPaths::setTestModeEnabled(true);
        Services::setCurrent(&s);
        createServices(s);
        s.fileIo->defaultFilePath = dir.path();
        msg::setHandler([](const msg::Request& r) { return msg::defaultAnswer(r.style); });
    }
    ~BenchStation() {
        msg::setHandler({});
        Services::setCurrent(nullptr);
    }
    BenchStation(const BenchStation&) = delete;
    BenchStation& operator=(const BenchStation&) = delete;
};
