#pragma once
// Schedule files of both families: plain ASCII, one record a line, CR LF after every line,
// fields joined by "," and written in the C locale whatever the user's settings.
//   T-Series (66 lines): total stages; hold back, start SP, ramp units, dwell units; 64 stages of 10.
//   Quillon SV (65 lines): the 14 header words and word 13 again; 64 stages of 14.
// All 64 stages are written, also those beyond the total.
#include "profilers/StageProfile.h"

#include <QByteArray>
#include <QString>

namespace schedulefile {

// The file's bytes. Numbers the stages and clears the End SPs of the profile first, and for the
// Quillon SV packs baseName into the header's name words, so the editor agrees with the file.
QByteArray write(StageProfile& profile, const QString& baseName);

struct ReadResult {
    // Unchanged: refused before anything changed. Reset: failed after the editor was reset to a
    // new profile (also a word outside its range); `profile` holds what was read up to the failure.
    enum Outcome { Loaded, Unchanged, Reset } outcome = Unchanged;
    StageProfile profile;
};
// `current` gives the family and the loops' low limits of the device.
ReadResult read(const QByteArray& bytes, const StageProfile& current);

// Reads the file at `path` into `profile`. Loaded: `fileName` becomes `path`. Reset: the
// profile is a new one, holding nothing of the refused file, and `fileName` is cleared, so a
// later Save or Download cannot take it for the file that was open. Unchanged (also a file that
// cannot be read, is no plain file or is larger than the format): nothing changes.
ReadResult::Outcome openInto(const QString& path, StageProfile& profile, QString& fileName);

// Replaces the file whole or not at all. On failure *error holds "Error Number <n>. <text>".
bool save(const QString& path, const QByteArray& bytes, QString* error);

// The C-locale number text of a file field.
QString field(double v);
// A whole-number field: rounded half to even; false when not a number or outside 16 bits.
bool toWhole(const QString& text, int* out);
bool toDouble(const QString& text, double* out);
// Lines ended by CR LF (also a lone CR or LF); the end after the last line adds no line.
QList<QByteArray> splitLines(const QByteArray& bytes);

}  // namespace schedulefile
