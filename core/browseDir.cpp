#include "core/browseDir.h"

#include <QFileDialog>

QString browseForFolder(QWidget* ownerForm, const QString& title, const QString& startFolder) {
    QFileDialog dlg(ownerForm, title, startFolder);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    return dlg.selectedFiles().first();
}
