/*
 * Writes an HTML status page for each device from a template, and logs an idle user out. secTick()
 * counts its calls and, at 30, tries to start a cycle; nextPage() then writes one page per
 * event-loop turn until endCycle() closes the cycle. webPageBusy keeps a second cycle from
 * starting meanwhile. devicePage() places the tables from deviceTables() into the template text.
 * The pagetext functions work only from the words and names passed to them, so they can be called
 * without the services.
 */
#include "alarms/StatusPages.h"
#include "comms/ControllerType.h"

#include "alarms/AlarmLog.h"
#include "comms/bitFuncCls.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/scalingCls.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "core/windowApiCls.h"
#include "platform/files/TextFile.h"
#include "security/securityCls.h"

#include <QDir>
#include <QTimer>

namespace {
constexpr int kPageTicks = 30;

// At least two digits, as the classic "00" format writes them.
QString two(int v) {
    // The sign is put on after padding: 7 gives 07, -7 gives -07, and 123 stays as it is.
    const QString digits = QString::number(std::abs(v)).rightJustified(2, QLatin1Char('0'));
    return v < 0 ? QLatin1Char('-') + digits : digits;
}

QString lo(const RawWords& raw, int k) { return two(bitFuncCls::ByteLo(raw(k))); }
QString hi(const RawWords& raw, int k) { return two(bitFuncCls::ByteHi(raw(k))); }

// One row with one empty cell, used by deviceTables() for a table that would otherwise have no
// rows.
const HtmlTable kEmptyTable{QStringList{QString()}};

QList<AlarmRowView> alarmGridRows() {
    QList<AlarmRowView> rows;
    // Without services or an alarm log the list is simply empty, and the page shows an empty alarm
    // table.
    AlarmLog* log = Services::exists() ? svc().alarmLog : nullptr;
    if (!log) return rows;
    for (const AlarmGridRow& r : log->rows().rows()) rows.append({r.text, r.time, QString::number(r.source)});
    return rows;
}
}  // namespace

namespace pagetext {
ProfileRows astrelProfileStatus(const RawWords& raw, const QString& schedName) {
    const QString stage = QString::number(raw(29));
    // Hours fill word 30 alone, while minutes and seconds share word 31 as its high and low byte.
    const QString left = two(raw(30)) + QLatin1Char(':') + hi(raw, 31) + QLatin1Char(':') + lo(raw, 31) + QStringLiteral(" (H:M:S)");
    const QString estimate = QStringLiteral("Sched Est Complete = ") + lo(raw, 26) + QLatin1Char('/') + hi(raw, 27) + QLatin1Char('/') +
                             hi(raw, 26) + QLatin1Char('-') + hi(raw, 28) + QLatin1Char(':') + lo(raw, 28);
    const QString running = QStringLiteral("Schedule Running Is: ") + schedName;
    // The word is compared as a whole, not bit by bit, so only the listed values give text; any
    // other leaves the three rows empty.
    switch (raw(15)) {
        case 0:
        case 1:
        case 2:
            return {QStringLiteral("Schedule Loaded Is: ") + schedName, QStringLiteral("Device In Manual Mode."),
                    QStringLiteral("Sched Is Not Running:")};
        case 8:
        case 32:
        case 64:
        case 128:
            return {running, QStringLiteral("Running Stage #") + stage + QStringLiteral(" Time Remaining: ") + left, estimate};
        case 4:
            return {running, QStringLiteral("Stage #") + stage + QStringLiteral(" In Hold: Time Remaining: ") + left, estimate};
        case 16:
            return {running, QStringLiteral("Stage #") + stage + QStringLiteral(": Auto Start Active"), estimate};
        case 256:
            return {running, QStringLiteral("Stage #") + stage + QStringLiteral(": Guaranteed Soak Active"), estimate};
        default:
            return {};
    }
}

ProfileRows tSeriesProfileStatus(const RawWords& raw) {
    const int16_t w = raw(4);
    // One word packs both numbers: 1203 is profile 12, step 3.
    const QString profile = QString::number(raw(6) / 100), step = QString::number(raw(6) % 100);
    // The time is held in hundredths, so 250 stands for 2.5.
    const QString stepRow = QStringLiteral("Step # ") + step + QStringLiteral(" - Seg Time Remaining: ") + textfile::plainNumber(raw(10) * 0.01);
    ProfileRows rows;
    // Each later test overwrites the earlier result: with several bits set, bit 2 wins over bit 1
    // and bit 1 over bit 0. With none set the rows stay empty.
    if (bitFuncCls::ExamineBitInt(w, 0)) rows = {QStringLiteral("Device In Run Mode."), QStringLiteral("Running Profile #") + profile, stepRow};
    if (bitFuncCls::ExamineBitInt(w, 1)) rows = {QStringLiteral("Device In Hold Mode."), QStringLiteral("Running Profile #") + profile, stepRow};
    if (bitFuncCls::ExamineBitInt(w, 2)) rows = {QStringLiteral("Device In Static Mode"), QStringLiteral("Profile Is Not Running"), QString()};
    return rows;
}

ProfileRows svProfileStatus(const RawWords& raw, const QString& schedName) {
    const int16_t w = raw(38);
    const QString loaded = QStringLiteral("Schedule Loaded Is: ") + schedName;
    const QString stage = QString::number(raw(23));
    const QString left = QStringLiteral(" Time Remaining: ") + QStringLiteral(" - Time Remaining = ") + scalingCls::scaleHun(raw(26));
    const QString cycles = QStringLiteral("Cycles Remaining = ") + QString::number(raw(27));
    ProfileRows rows;
    // The same precedence as in tSeriesProfileStatus(): the highest set bit of the three decides.
    if (bitFuncCls::ExamineBitInt(w, 0)) rows = {loaded, QStringLiteral("Running Stage #") + stage + left, cycles};
    if (bitFuncCls::ExamineBitInt(w, 1)) rows = {loaded, QStringLiteral("Stage #") + stage + QStringLiteral(" In Hold:") + left, cycles};
    if (bitFuncCls::ExamineBitInt(w, 2)) rows = {loaded, QStringLiteral("Device In Static Mode."), QStringLiteral("Sched Is Not Running:")};
    return rows;
}
}  // namespace pagetext

// The source of the alarm rows is a replaceable function; the alarm log's grid is the default, and
// deviceTables() takes an unset one as no alarms.
StatusPages::StatusPages(WebPageCls& web) : m_web(web) { alarmRows = alarmGridRows; }

void StatusPages::secTick() {
    Services& s = svc();
    if (++secTickCount >= kPageTicks) {
        if (m_web.webServerActive && !webPageBusy) writeStatusPages();
        // The count restarts even when no cycle was started, so an inactive server or a busy cycle
        // means waiting another 30 calls.
        secTickCount = 0;
    }
    securityCls& sec = *s.security;
    // The idle test runs on every call, not just when pages are due.
    if (sec.AutoLogOut && s.windowApi->returnSysIdle() > sec.LogOutTime) sec.autoLogOut();
}

std::array<HtmlTable, 6> StatusPages::deviceTables(int d) {
    Services& s = svc();
    const ctrlDataCls& c = *s.ctrlData;
    const commsCls& comms = *s.comms;
    const RawWords raw = [&comms, d](int k) { return comms.rawRegisterImage.at(d).at(k); };
    std::array<HtmlTable, 6> t;
    t[0] = {{QStringLiteral("Device Name"), c.deviceNames[d]}};

    // Stops at the device's last row or at the end of the tag table, whichever comes first.
    for (int r = c.valPos[d]; r < c.valPos[d] + kTagsPerDevice && r < kTagRows; ++r) {
        const QString name = comms.tag(tagcol::TagName, r).toString();
        if (comms.tag(tagcol::DeviceOn, r).toDouble() == 1 && !name.isEmpty())
            t[1].append({name + QStringLiteral(" = ") + textfile::plainValue(comms.tag(tagcol::LiveValue, r))});
    }

    // This member outlives the call, so it is cleared first; otherwise a device without profile
    // status would show the rows of the one before.
    profileStatusRows = {};
    switch (familyOf(c.controllerType[d])) {
        case Family::Astrel: profileStatusRows = pagetext::astrelProfileStatus(raw, s.bitFunc->getSchedName(int16_t(d))); break;
        case Family::TSeries: profileStatusRows = pagetext::tSeriesProfileStatus(raw); break;
        case Family::QuillonSV: profileStatusRows = pagetext::svProfileStatus(raw, s.bitFunc->getSchedName(int16_t(d))); break;
        default: break;
    }
    for (const QString& row : profileStatusRows) t[2].append({row});

    const QList<AlarmRowView> alarms = alarmRows ? alarmRows() : QList<AlarmRowView>();
    for (const AlarmRowView& a : alarms) {
        bool ok = false;
        // Text that is not a number converts to 0 and would match device 0, so ok is tested too.
        // It stands after the comparison because the conversion has to set it first.
        const bool mine = a.source.trimmed().toDouble(&ok) == d && ok;
        // An alarm of another device leaves a blank row, so an alarm keeps the position it has in
        // the whole list.
        t[3].append(mine ? QStringList{a.text, a.time} : QStringList{QString(), QString()});
    }

    // limit caps the configured count, and the index is split into word and bit by perWord. Input
    // 10, at 8 per word from 176, is bit 2 of word 177; output 20, at 16 per word from 178, is bit
    // 4 of word 179.
    auto bitRows = [&](int count, int limit, int perWord, int firstWord, const auto& names) {
        HtmlTable rows;
        for (int i = 0; i < std::min(count, limit); ++i) {
            const bool on = bitFuncCls::ExamineBitInt(raw(firstWord + i / perWord), int16_t(i % perWord));
            rows.append({names[i], on ? QStringLiteral("ON") : QStringLiteral("OFF")});
        }
        return rows;
    };
    t[4] = bitRows(c.devSetup[d][3], 16, 8, 176, c.diNames[d]);
    t[5] = bitRows(c.devSetup[d][4], 32, 16, 178, c.outputNames[d]);

    for (HtmlTable& table : t)
        if (table.isEmpty()) table = kEmptyTable;
    return t;
}

QString StatusPages::devicePage(int d, const QString& templateText) {
    static const char* const ids[6] = {"table1", "table2", "table3", "table4", "table5", "table6"};
    static const char* const captions[6] = {"DEVICE INFORMATION", "LOOP DATA",     "PROFILE STATUS",
                                            "SYSTEM ALARMS",      "DIGITAL INPUTS", "DIGITAL OUTPUTS"};
    const ctrlDataCls& c = *svc().ctrlData;
    // A device that is switched off gets only its first table; the others stay as the template has
    // them.
    if (!c.controllerOn[d]) {
        const HtmlTable info{{c.deviceNames[d], QStringLiteral("Not Active")}};
        return WebPageCls::UpdateHTML(templateText, QStringLiteral("table1"), QString::fromLatin1(captions[0]), info, true);
    }
    const auto tables = deviceTables(d);
    QString page = templateText;
    // Each call works on the text returned by the one before, so the tables add up in one page.
    for (int i = 0; i < 6; ++i)
        page = WebPageCls::UpdateHTML(page, QString::fromLatin1(ids[i]), QString::fromLatin1(captions[i]), tables[i], i == 0);
    return page;
}

void StatusPages::writeStatusPages() {
    // Tested here as well as in secTick(), so a direct call during a cycle cannot set m_device
    // back to 0.
    if (webPageBusy) return;
    webPageBusy = true;
    m_device = 0;
    m_writeReported = false;
    QTimer::singleShot(0, this, &StatusPages::nextPage);
}

void StatusPages::nextPage() {
    const QString dir = m_web.webServerDir;  // read afresh for every page
    if (dir.isEmpty()) return endCycle();    // never the working folder
    // The template is read again for each page, so a change to it or to the folder takes effect
    // within the cycle.
    const QString templ = m_web.ReadDefaultFile(QDir(dir).filePath(QStringLiteral("temp.html")));
    if (templ.isEmpty()) {
        // One report per cycle, and the pages already there stay as they are.
        svc().error->writeErrorLog(QStringLiteral("StatusPages - writeStatusPages"), 53,
                                   QStringLiteral("File not found: the page template temp.html in ") + dir);
        return endCycle();
    }
    QString page;
    // page is assigned only when devicePage() returns, so a standard exception means the plain
    // template is written for this device and the cycle goes on.
    try {
        page = devicePage(m_device, templ);
    } catch (const std::exception&) {
        page = templ;  // a failing step leaves the page as far as it got
    }
    const QString file = QDir(dir).filePath(QStringLiteral("Device%1.html").arg(m_device));
    // The write stands first in the condition so that it runs for every page; the flag only limits
    // the report to the first failure of a cycle.
    if (!WebPageCls::WriteFile(page, file) && !m_writeReported) {
        m_writeReported = true;
        svc().error->writeErrorLog(QStringLiteral("StatusPages - writeStatusPages"), 75,
                                   QStringLiteral("Path/File access error: ") + file);
    }
    // The next page is queued, not called directly, so other events are handled between two pages.
    if (++m_device < kDevices) QTimer::singleShot(0, this, &StatusPages::nextPage);
    else endCycle();
}

// Restarts the count, so the wait for the next cycle runs from the end of this one. The signal
// goes out last, when a new cycle may already be started.
void StatusPages::endCycle() {
    webPageBusy = false;
    secTickCount = 0;
    emit cycleFinished();
}
