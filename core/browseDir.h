#pragma once
#include <QString>
class QWidget;
// The folder browser with a start folder selected; "" when cancelled.
QString browseForFolder(QWidget* ownerForm, const QString& title, const QString& startFolder);
