#pragma once
// The station's one common file dialog. Its settings persist from one use to the next:
// a setting that a use does not make keeps the value of the previous use.
#include <QString>
#include <functional>
#include <optional>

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

    // "Desc(*.a)|*.a|Desc2|*.b" as Qt name filters.
    static QStringList nameFilters(const QString& filter);

private:
    bool show(QWidget* owner, bool save);
};
