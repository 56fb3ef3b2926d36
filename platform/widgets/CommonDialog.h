#pragma once
// The station's one common file dialog. Its settings persist from one use to the next:
// a setting that a use does not make keeps the value of the previous use.
#include <QString>
#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

class CommonDialog {
public:
    QString filter;       // "Description(*.ext)|*.ext|..."
    QString dialogTitle;
    QString fileName;     // in: shown at first; out: the chosen full path
    QString initDir;
    QString defaultExt;   // without the dot
    bool cancelError = true;
    bool fileMustExist = false;
    bool overwritePrompt = false;
    bool hideReadOnly = true;

    // Returns false when the user cancelled; fileName then keeps its value.
    bool showOpen(QWidget* owner = nullptr);
    bool showSave(QWidget* owner = nullptr);
    // A Save As for writing a new file: cancel reports, no need to exist, overwrite asked.
    bool askSaveAs(QWidget* owner, const QString& title, const QString& filterText, const QString& ext, const QString& folder,
                   const QString& name);

    // Tests answer the dialog: the chosen path, or nullopt for a cancellation.
    using Handler = std::function<std::optional<QString>(const CommonDialog&, bool save)>;
    static void setHandler(Handler h);

    // "Desc(*.a)|*.a|Desc2|*.b" as Qt name filters, each description shown as it is written:
    // its patterns are added only when it does not already end with them.
    static QStringList nameFilters(const QString& filter);

    // A file or folder dialog of the station: only a close box, and the columns of its detailed
    // list (name, size, type, date) each as wide as its texts.
    static void prepare(QFileDialog& dlg);

private:
    bool show(QWidget* owner, bool save);
};
