#pragma once
// The device notes window: its opening state only, for the windows that open it.
#include <QDialog>

class frmNotes : public QDialog {
    Q_OBJECT
public:
    explicit frmNotes(QWidget* owner) : QDialog(owner) { setObjectName(QStringLiteral("frmNotes")); }

    QString noteFileName;  // inside <projectFolder>/User Notes
    QString noteType;      // "General" or "Service"
    int16_t devNumber = 0;

    void loadNoteFile() {}
};
