#include "platform/widgets/CommonDialog.h"

#include "platform/widgets/WindowFrame.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

namespace {
CommonDialog::Handler& handler() {
    static CommonDialog::Handler h;
    return h;
}
}  // namespace

void CommonDialog::setHandler(Handler h) { handler() = std::move(h); }

QStringList CommonDialog::nameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out;
}

bool CommonDialog::showOpen(QWidget* owner) { return show(owner, false); }
bool CommonDialog::askSaveAs(QWidget* owner, const QString& title, const QString& filterText, const QString& ext,
                             const QString& folder, const QString& name) {
    cancelError = true;
    fileMustExist = false;
    overwritePrompt = true;
    hideReadOnly = true;
    dialogTitle = title;
    filter = filterText;
    defaultExt = ext;
    initDir = folder;
    fileName = name;
    return showSave(owner);
}

bool CommonDialog::showSave(QWidget* owner) { return show(owner, true); }

bool CommonDialog::show(QWidget* owner, bool save) {
    std::optional<QString> chosen;
    if (handler()) {
        chosen = handler()(*this, save);
    } else {
        // The station's folders (data files, exports, schedules) are made when first written to:
        // in a fresh account or project the dialog still opens in the folder it names, not
        // wherever an earlier dialog was left, where a new data file would then be written.
        if (!initDir.isEmpty()) QDir().mkpath(initDir);
        frame::keepSeparateWindows();
        QFileDialog dlg(owner, dialogTitle, initDir);
        dlg.setOption(QFileDialog::DontUseNativeDialog, false);
        dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dlg.setFileMode(save ? QFileDialog::AnyFile : (fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
        dlg.setOption(QFileDialog::DontConfirmOverwrite, !overwritePrompt);
        const QStringList filters = nameFilters(filter);
        if (!filters.isEmpty()) dlg.setNameFilters(filters);
        if (!defaultExt.isEmpty()) dlg.setDefaultSuffix(defaultExt);
        if (!fileName.isEmpty()) dlg.selectFile(fileName);
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) chosen = dlg.selectedFiles().first();
    }
    QCoreApplication::processEvents();  // let pending window messages run once
    if (!chosen) return false;
    fileName = *chosen;
    return true;
}
