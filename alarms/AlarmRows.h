#pragma once
// The rows of the alarm window: one per alarm occurrence, at most 400, with the operator's
// acknowledge (and the controller acknowledge) and the two clear commands. The window shows
// these rows; the status pages read them. A full window shows no new row, but the alarm still
// reaches the alarm log and the notifications, and the window counts what it did not show.
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>

class QWidget;

// Where a row came from: a device index 0 to 127, a software alarm or a system message.
namespace AlarmSource {
constexpr int SoftAlarm = 128;
constexpr int SystemMessage = 200;
}  // namespace AlarmSource

struct AlarmGridRow {
    QString device;  // cell 0
    QString text;    // cell 1
    QString time;    // cell 2: "<date> - <time>"
    QString type;    // cell 3: "Device Alarm" or "System Alarm"
    bool acknowledged = false;  // cell 4: "YES" / "NO"
    int source = 0;  // cell 5
    int reg = -1;    // cell 6: the alarm word or software alarm number; -1 for a system message
    int bit = -1;    // cell 7: the bit or the SoftAlarmType; -1 for a system message
};

class AlarmRows : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 400;

    const QVector<AlarmGridRow>& rows() const { return m_rows; }
    int count() const { return static_cast<int>(m_rows.size()); }

    // A device alarm (source = device index) or a software alarm (source 128): the row, its
    // "New Alarm" line and the e-mail hand-off. False when the window is full: then only the row
    // is missing.
    bool wPlcAlmToGrid(const QString& almText, int source, int word, int bit);
    // A system message from elsewhere in the station (data logging, e-mail): row and log line only.
    bool writeUserAlarmToGrid(const QString& theDevice, const QString& tMessage, const QString& almType);

    // Alarms and messages that found the window full, since the operator last cleared all rows.
    int notShown() const { return m_notShown; }
    // The status bar's text for `count` rows.
    QString statusText() const;

    // Whether the condition of a row still holds (the clear commands refuse such rows).
    bool isActive(const AlarmGridRow& r) const;

    // The operator's commands on row n (0-based); questions are asked over `owner`.
    void acknowledge(int n, QWidget* owner);
    void clearAlarm(int n, QWidget* owner);
    void clearAllAlarms(QWidget* owner);

    // "<date> - <time>" as the station writes it.
    static QString nowText();
    // The notification text handed to e-mail for a new device or software alarm.
    static QString notificationText(const AlarmGridRow& r, const QString& when);

    // Restores a minimised alarm window; set by the window.
    std::function<void()> restoreWindow;
    // Where the notification text of a new alarm goes; unset: the e-mail service.
    std::function<void(const QString&)> notify;

signals:
    void rowAdded(int n);
    void rowRemoved(int n);
    void rowAcknowledged(int n);
    void countChanged(int count);

private:
    void append(const AlarmGridRow& r);
    void removeAt(int n);
    void missed();
    QVector<AlarmGridRow> m_rows;
    int m_notShown = 0;
};

// "<f1>,<f2>,<f3>,<f4>" of an alarm-log line: text from outside loses its commas and control
// characters, so one event stays one line of five fields.
QString alfFields(const QString& device, const QString& text, const QString& when, const QString& type);
