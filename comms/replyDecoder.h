#pragma once
// Decodes one complete poll reply into rawRegisterImage and the LiveValue column of
// tagDatabase, by the rules of the family the request was sent for.
#include <QVector>

#include <cstdint>

// device: index 0..127; controllerType and group: as they were when the request was sent;
// words: exactly the registers asked for (the caller has checked the count).
void decodePollReply(int16_t device, int16_t controllerType, int16_t group, const QVector<int16_t>& words);
