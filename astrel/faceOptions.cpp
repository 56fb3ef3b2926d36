// The Schedules tab's three option buttons and the options dialog they open.
#include "astrel/frmGaurSoak.h"
#include "astrel/frm_MainFacePlate.h"

#include <QLabel>

// Opens the schedule options dialog modally, centred over the face plate, and refreshes the stage
// lists however the dialog was closed; a child's frame position is relative to its parent, so it
// is mapped to the screen before centring.
std::unique_ptr<frmGaurSoak> frm_MainFacePlate::makeScheduleOptions(int opening) {
    auto dlg = std::make_unique<frmGaurSoak>(curStage(), dialogOwner());
    dlg->openFor(static_cast<frmGaurSoak::Opening>(opening), f_formnumber);
    const QRect w = frameGeometry();
    const QPoint topLeft = parentWidget() ? parentWidget()->mapToGlobal(w.topLeft()) : w.topLeft();
    dlg->move(topLeft.x() + (w.width() - dlg->width()) / 2, topLeft.y() + (w.height() - dlg->height()) / 2);
    return dlg;
}

void frm_MainFacePlate::openScheduleOptions(int opening) {
    makeScheduleOptions(opening)->exec();
    refreshStageLists();
}
