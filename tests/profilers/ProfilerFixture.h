/*
 * Builds a station of two devices by hand, with tags, set-up values and event names, and lets the
 * engine decode poll replies with decodePollReply. The profiler windows reach the bus through
 * link, and their file dialogs are answered from dialogAnswer. Tests put their windows in tWin and
 * svWin, which are deleted before the base fixture is torn down.
 */
#pragma once
// A station with a T-Series (node 1) and a two-loop Quillon SV (node 2) against the controller
// simulator, polled with the station's own decoding, for the profiler windows.
#include "comms/PollingFixture.h"
#include "comms/replyDecoder.h"
#include "platform/widgets/CommonDialog.h"
#include "profilers/frmSVseries.h"
#include "profilers/frmTseries.h"
#include "profilers/profilerMenu.h"
#include "security/securityCls.h"
#include "thumbnails/ThumbFixture.h"

#include <QDir>

class ProfilerWindowTest : public PollingTest {
protected:
    void SetUp() override {
        PollingTest::SetUp();
        start(QStringLiteral("1:8,2:18"));
        engine->setDecoder(&decodePollReply);
        thumbfix::device(0, 8, QStringLiteral("Kiln"));
        thumbfix::tag(0, 0, {"Temp", 0.1, 10, -50, 500});
        thumbfix::tag(0, 1, {"Temp SP", 0.1, 10, -50, 500});
        services->ctrlData->devSetup[0][0] = 1;
        thumbfix::device(1, 18, QStringLiteral("Chamber"));
        thumbfix::tag(1, 0, {"Temperature", 0.1, 10, -40, 180});
        thumbfix::tag(1, 1, {"Temperature SP", 0.1, 10, -40, 180});
        thumbfix::tag(1, 2, {"Temp Out", 0.01, 1, 0, 100});
        thumbfix::tag(1, 3, {"Humidity", 1, 1, 10, 98});
        thumbfix::tag(1, 4, {"Humidity SP", 0.1, 10, 10, 98});
        thumbfix::tag(1, 5, {"Hum Out", 0.01, 1, 0, 100});
        services->ctrlData->devSetup[1][0] = 2;
        services->ctrlData->devSetup[1][2] = 3;
        for (int k = 0; k < 32; ++k) {
            services->ctrlData->optionNames[1][k] = QStringLiteral("Event %1").arg(k + 1);
            // Only index 1, named "Event 2", is switched off, so tests see one disabled event
            // among enabled ones.
            services->ctrlData->optionEnable[1][k] = k == 1 ? QStringLiteral("0") : QStringLiteral("1");
        }
        link.bus = bus.get();
        // Asks the reader at each call, so the link sees the polling state of that moment.
        link.pollBusy = [this] { return read->transactionBusy(); };
        CommonDialog::setHandler([this](const CommonDialog&, bool) -> std::optional<QString> {
            // An empty path becomes nullopt, which is how the handler reports a cancelled dialog.
            if (dialogAnswer.isEmpty()) return std::nullopt;
            return dialogAnswer;
        });
        // Polling starts last, once the devices, tags and decoder are in place.
        timer.start();
    }
    void TearDown() override {
        // The handler holds this, so it must not outlive the fixture.
        CommonDialog::setHandler({});
        delete tWin.data();
        delete svWin.data();
        PollingTest::TearDown();
    }
    // Each call turns Enable21Cfr on and sets user level 1, even when granted is false, and then
    // changes just the one right; a test that needs several rights calls it once for each.
    void rights(int right, bool granted) {
        securityCls& s = *services->security;
        s.Enable21Cfr = true;
        s.CurUserLevel = 1;
        s.setOperArray(right, granted);
    }
    // The FC16 requests to a node so far.
    QList<QJsonObject> blockWrites(int node) const { return requestsOf(node, 16); }
    // Texts come in the order of boxes, so a test can compare the whole sequence at once.
    QStringList boxTexts() const {
        QStringList out;
        for (const msg::Request& r : boxes) out << r.text;
        return out;
    }

    ProfilerLink link;
    QPointer<frmTseries> tWin;
    QPointer<frmSVseries> svWin;
    QString dialogAnswer;  // the path the file dialogs choose; empty: cancelled
};
