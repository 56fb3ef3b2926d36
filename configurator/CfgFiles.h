#pragma once
// The per-device name and count files (one line per node address, fields split by commas) and
// screens.cfg, as text: readers fill a grid or a list from lines, writers build the lines.
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

class ConfigGrid;

namespace cfgfiles {
constexpr int kAddresses = 128;
constexpr int kScreenItems = 36;

// Fills the grid rows of `name` ("ctrlNum", "Options", "OptionsEnable", "diNames", "doNames",
// "procAlmNames") from the file's lines. afterRow(n) runs after each row; deviceType(n) gives
// the type text that ctrlNum's device column takes. False at the first line or field that
// cannot be taken (the rows before it stay).
bool fill(const QString& name, const QStringList& lines, ConfigGrid& grid, const std::function<void(int row)>& afterRow,
          const std::function<QString(int row)>& deviceType);
// The 128 lines of `name` (the names above and "loopDec") from the grid.
QStringList lines(const QString& name, const ConfigGrid& grid);

using ScreenItem = std::array<QString, 2>;  // item name, switch text
// Items of screens.cfg in file order; added(item, checked) for each taken. False when a line is
// missing, has no comma or its switch is neither True/False nor a number.
bool readScreens(const QStringList& lines, const std::function<void(const ScreenItem&, bool checked)>& added);
QStringList screenLines(const std::array<ScreenItem, kScreenItems>& items);
}  // namespace cfgfiles
