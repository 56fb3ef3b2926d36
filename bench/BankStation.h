#pragma once
// A station with 128 devices of mixed families, their live values set and their process states
// running, and the main window shown; the thumbnail and value-grid benchmarks open their windows
// over it.
#include "BenchStation.h"
#include "app/createServices.h"
#include "app/frmMain.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "logging/loggingCls.h"
#include "platform/widgets/MsgBox.h"

#include <QEvent>
#include <QStandardPaths>
#include <QTemporaryDir>

struct BankStation : BenchStation {
    frmMain* main = nullptr;

    BankStation() {
        static const int16_t types[] = {0, 19, 18, 8, 9, 3, 2, 12};
        commsCls& c = *s.comms;
        for (int d = 0; d < kDevices; ++d) {
            s.ctrlData->controllerOn[d] = true;
            s.ctrlData->controllerType[d] = types[d % 8];
            s.ctrlData->deviceNames[d] = QStringLiteral("Device %1").arg(d + 1);
            s.ctrlData->valPos[d] = int16_t(d * kTagsPerDevice);
            for (int o = 0; o < kTagsPerDevice; ++o) {
                const int r = d * kTagsPerDevice + o;
                c.tag(tagcol::DeviceOn, r) = 1;
                c.tag(tagcol::TagName, r) = QStringLiteral("Tag %1").arg(o);
                c.tag(tagcol::LiveValue, r) = o % 2 ? QVariant(QStringLiteral("%1.5").arg(o)) : QVariant(o * 1.25);
            }
            auto& raw = c.rawRegisterImage[d];
            raw[15] = 8, raw[29] = 3, raw[30] = 1, raw[31] = 10 << 8;  // Astrel running
            raw[4] = 1, raw[6] = 1203, raw[10] = 150;                 // T-Series running
            raw[38] = 1, raw[23] = 2, raw[26] = 75;                   // Quillon SV running
            for (int k = 16; k <= 22; ++k) raw[k] = int16_t('A' | ('b' << 8));
            s.logging->deviceLogActive[d] = d % 2 == 0;
        }
        main = new frmMain;
        s.shell = main;
        main->show();
    }
    ~BankStation() { delete main; }
    void open32Banks() {
        for (int n = 1; n <= 32; ++n) main->addControlBank(int16_t(4 * (n - 1)), QString::number(n));
    }
    // Every live value of every device takes a new value, as a poll scan brings.
    void changeValues(int round) {
        commsCls& c = *s.comms;
        for (int r = 0; r < kDevices * kTagsPerDevice; ++r)
            c.tag(tagcol::LiveValue, r) = QVariant(double(r % kTagsPerDevice) + 0.25 * (round % 4));
    }
};

// Counts the repaints of the widgets it is installed on.
struct PaintCounter : QObject {
    qint64 paints = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(o, e);
    }
};
