#include "thumbnails/thumbnailBanks.h"

#include "comms/bitFuncCls.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/LogCategories.h"
#include "core/Failure.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "logging/loggingCls.h"
#include "security/securityCls.h"
#include "thumbnails/ClickLabel.h"
#include "thumbnails/ScheduleLines.h"
#include "thumbnails/frmMainDisplay.h"
#include "thumbnails/thumbTables.h"

#include <QAction>
#include <QLabel>

#include <functional>

namespace thumbs {
namespace {
void step(const std::function<void()>& f) {
    try {
        f();
    } catch (const KestovaError& e) {
        qCDebug(lcThumbnails) << "refresh step skipped:" << e.failure().number << e.failure().description;
    } catch (const std::exception& e) {
        qCDebug(lcThumbnails) << "refresh step skipped:" << e.what();
    }
}

// A value label keeps the size the bank's layout gave it once shown, so that a new value only
// repaints the label instead of laying the whole bank out again (each tick, for every bank).
void setValue(QLabel* l, const QString& text) {
    if (l->text() == text) return;
    if (l->isVisible() && l->minimumSize() != l->maximumSize()) l->setFixedSize(l->size());
    l->setText(text);
}
}  // namespace

void refreshPanel(frmMainDisplay& w, int s, int16_t firstDevice) {
    Services& sv = svc();
    int16_t d = 0;
    try {
        d = thumbtab::device(firstDevice + s);
    } catch (const KestovaError&) {
        return;  // a bank past the last device shows nothing
    }
    if (!sv.ctrlData->controllerOn[d]) return;
    step([&] {
        const int r = w.selectedRow(s);
        if (r < 0) return;
        setValue(w.tempPV[s], thumbtab::plainValue(thumbtab::cell(tagcol::LiveValue, r)));
        // The last device's last monitor point has no row after it: its (hidden) set point stays.
        if (const QVariant* sp = sv.comms->tagAt(tagcol::LiveValue, r + 1)) setValue(w.tempSP[s], thumbtab::plainValue(*sp));
    });
    step([&] { w.setLogColour(s, sv.logging->deviceLogActive[d]); });
    step([&] {
        const ScheduleLines lines = ScheduleLines::of(
            sv.ctrlData->controllerType[d], [d](int k) { return thumbtab::rawWord(d, k); },
            [&sv, d] { return sv.bitFunc->getSchedName(d); });
        if (lines.sched) w.schedCaption[s]->setText(*lines.sched);
        if (lines.seg) w.segCaption[s]->setText(*lines.seg);
        if (lines.curr) w.currSeg[s]->setText(*lines.curr);
    });
}
}  // namespace thumbs
