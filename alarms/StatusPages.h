#pragma once
// The status pages' one-second tick: every 30 ticks, while the pages are switched on, one
// Device<n>.html per device (0 to 127) from the web folder's template; every tick, the automatic
// log-out once the station has been idle longer than the log-out time.
//
// A page cycle is an event-driven run over the 128 devices: one page per turn of the event loop,
// so timers and input go on between pages. webPageBusy keeps a second cycle from starting.
#include "alarms/WebPageCls.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>

using RawWords = std::function<int16_t(int word)>;
using ProfileRows = std::array<QString, 3>;

namespace pagetext {
// PROFILE STATUS rows of the three profiling families; schedName is the loaded schedule's name.
ProfileRows astrelProfileStatus(const RawWords& raw, const QString& schedName);
ProfileRows tSeriesProfileStatus(const RawWords& raw);
ProfileRows svProfileStatus(const RawWords& raw, const QString& schedName);
}  // namespace pagetext

// One row of the alarm window as a page shows it.
struct AlarmRowView {
    QString text;
    QString time;
    QString source;  // the device index, 128 software alarm, 200 system message
};

class StatusPages : public QObject {
    Q_OBJECT
public:
    explicit StatusPages(WebPageCls& web);

    // Call once a second.
    void secTick();
    // Starts a page cycle now unless one is running; returns at once.
    void writeStatusPages();

    int secTickCount = 0;
    bool webPageBusy = false;
    ProfileRows profileStatusRows;

    // The six tables of a switched-on device's page, in page order.
    std::array<HtmlTable, 6> deviceTables(int device);
    // The whole page of a device from the template text.
    QString devicePage(int device, const QString& templateText);

    // Where the alarm window's rows come from (default: the alarm window's grid).
    std::function<QList<AlarmRowView>()> alarmRows;

signals:
    void cycleFinished();

private:
    void nextPage();
    void endCycle();

    WebPageCls& m_web;
    int m_device = 0;
    bool m_writeReported = false;
};
