#pragma once
// The shared file dialog set up whole for each use, and the messages the trend windows share.
#include <QString>

#include <optional>

class QWidget;

namespace trenddlg {
// The chosen path, or nothing when the user cancelled.
std::optional<QString> askOpen(const QString& filter, const QString& title, const QString& fileName, const QString& initDir);
std::optional<QString> askSave(const QString& filter, const QString& title, const QString& fileName, const QString& initDir,
                               const QString& defaultExt);
// Rights checks; false when refused (the check has told the user).
bool allowed(int right);
bool validated(int right, const QString& device, const QString& action);
// The chart title box: a non-empty answer, or nothing.
std::optional<QString> askChartTitle(QWidget* owner);
}  // namespace trenddlg
