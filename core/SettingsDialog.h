#pragma once
// A modal settings dialog over the main window with a caption and a Close button;
// the subsystems' dialogs build their pages on it.
#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    SettingsDialog(const QString& caption, QWidget* owner) : QDialog(owner) {
        setWindowTitle(caption);
        auto* lay = new QVBoxLayout(this);
        body = new QVBoxLayout;
        lay->addLayout(body, 1);
        buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
        lay->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }

protected:
    QVBoxLayout* body = nullptr;
    QDialogButtonBox* buttons = nullptr;
};
