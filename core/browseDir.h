#pragma once
#include <QString>
class QWidget;
// The folder browser with a start folder selected; "" when cancelled.
QString browseForFolder(QWidget* ownerForm, const QString& title, const QString& startFolder);

#include <functional>
// Tests answer the browser: the chosen folder, or "" for a cancel.
void setBrowseForFolderHandler(std::function<QString(const QString& title, const QString& startFolder)> h);
