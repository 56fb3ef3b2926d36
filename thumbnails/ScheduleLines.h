#pragma once
// The three schedule lines of a thumbnail panel, by controller family, from the device's raw
// words. A line left empty (nullopt) keeps the text it has.
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

struct ScheduleLines {
    std::optional<QString> sched, seg, curr;

    // word(k): raw word k of the device (may raise KestovaError 9); name(): the loaded schedule's name.
    static ScheduleLines of(int16_t controllerType, const std::function<int16_t(int)>& word,
                            const std::function<QString()>& name);
};
