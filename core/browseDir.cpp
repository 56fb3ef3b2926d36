/*
 * Lets an installed handler answer for the folder, and otherwise runs a modal QFileDialog.
 */
#include "core/browseDir.h"

#include "platform/widgets/CommonDialog.h"

#include <QFileDialog>

namespace {
std::function<QString(const QString&, const QString&)>& handler() {
    // Built on first use, so it does not depend on the order in which static objects are created.
    static std::function<QString(const QString&, const QString&)> h;
    return h;
}
}  // namespace

void setBrowseForFolderHandler(std::function<QString(const QString&, const QString&)> h) { handler() = std::move(h); }

QString browseForFolder(QWidget* ownerForm, const QString& title, const QString& startFolder) {
    if (handler()) return handler()(title, startFolder);
    QFileDialog dlg(ownerForm, title, startFolder);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    CommonDialog::prepare(dlg);
    // An accepted dialog without a selection counts as cancelled, which keeps first() off an empty
    // list.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    return dlg.selectedFiles().first();
}
