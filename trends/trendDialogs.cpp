/*
 * Wraps the file dialog, the rights checks and the title box so that callers get a plain answer: a
 * value or nothing, true or false. Opening and saving both pass through ask, which works on a
 * dialog object shared through the services.
 */
#include "trends/trendDialogs.h"

#include "core/Services.h"
#include "platform/widgets/CommonDialog.h"
#include "platform/widgets/MsgBox.h"
#include "security/securityCls.h"

namespace trenddlg {
namespace {
std::optional<QString> ask(bool save, const QString& filter, const QString& title, const QString& fileName,
                           const QString& initDir, const QString& defaultExt) {
    // The dialog keeps its fields between uses, so each one used here is set again before showing;
    // a field left out would carry over from the previous caller.
    CommonDialog& d = svc().sharedFileDialog;
    d.cancelError = true;
    d.fileMustExist = !save;
    d.overwritePrompt = save;
    d.hideReadOnly = true;
    d.filter = filter;
    d.dialogTitle = title;
    d.fileName = fileName;
    d.initDir = initDir;
    d.defaultExt = defaultExt;
    if (!(save ? d.showSave() : d.showOpen())) return std::nullopt;
    return d.fileName;
}
}  // namespace

std::optional<QString> askOpen(const QString& filter, const QString& title, const QString& fileName, const QString& initDir) {
    return ask(false, filter, title, fileName, initDir, QString());
}
std::optional<QString> askSave(const QString& filter, const QString& title, const QString& fileName, const QString& initDir,
                               const QString& defaultExt) {
    return ask(true, filter, title, fileName, initDir, defaultExt);
}

bool allowed(int right) { return svc().security->CheckUserLevel(int16_t(right)); }
bool validated(int right, const QString& device, const QString& action) {
    return svc().security->validateUser(int16_t(right), device, action);
}

std::optional<QString> askChartTitle(QWidget* owner) {
    const QString t = msg::inputBox(QStringLiteral("Enter text for chart title."), QStringLiteral("Chart Annotation"), QString(), owner);
    // An empty answer and a cancelled box are treated alike. The text is not trimmed, so a title
    // of blanks counts as an answer.
    if (t.isEmpty()) return std::nullopt;
    return t;
}
}  // namespace trenddlg
