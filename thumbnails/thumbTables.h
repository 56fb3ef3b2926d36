#pragma once
// Checked reads of the shared tables for the thumbnails and the setpoint rules, and the plain
// number text they show. A device index or raw word outside its table raises KestovaError 9,
// which each caller turns into its own skip or refusal; a tag row outside the table reads as an
// empty cell (commsCls::tag).
#include "platform/files/TextFile.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace thumbtab {
int16_t device(int d);                    // d when 0..127
int16_t rawWord(int device, int word);    // word 0..179 of rawRegisterImage
const QVariant& cell(int column, int row);
// A cell read as a finite number; nullopt when empty or not a number.
std::optional<double> number(const QVariant& v);
using textfile::plainNumber;
using textfile::plainValue;
}  // namespace thumbtab
