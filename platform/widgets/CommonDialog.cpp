#include "platform/widgets/CommonDialog.h"

#include "platform/widgets/Twips.h"
#include "platform/widgets/WindowFrame.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTreeView>

namespace {
CommonDialog::Handler& handler() {
    static CommonDialog::Handler h;
    return h;
}
}  // namespace

void CommonDialog::setHandler(Handler h) { handler() = std::move(h); }

QStringList CommonDialog::nameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    // The patterns in brackets at the end of a description, which the dialog reads as its filter
    // (apart by blanks only).
    static const QRegularExpression named(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList patterns = parts[i + 1].split(separators, Qt::SkipEmptyParts);
        const QRegularExpressionMatch m = named.match(parts[i]);
        if (m.hasMatch() && m.captured(1).split(blanks, Qt::SkipEmptyParts) == patterns) out << parts[i].trimmed();
        else out << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

void CommonDialog::prepare(QFileDialog& dlg) {
    frame::set(dlg, frame::Close);
    if (auto* list = dlg.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* h = list->header();
        // The size, type and date as wide as their texts; the name takes the rest.
        h->setStretchLastSection(false);
        h->setSectionResizeMode(QHeaderView::ResizeToContents);
        h->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    // Room for a name of some length beside the size, type and date.
    dlg.resize(dlg.size().expandedTo(QSize(twips::toPx(10500), twips::toPx(6000))));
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
        QFileDialog dlg(owner, dialogTitle, initDir);
        dlg.setOption(QFileDialog::DontUseNativeDialog, false);
        prepare(dlg);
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
