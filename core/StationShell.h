#pragma once
// What the services and windows may ask of the station's shell (the main window) without
// knowing it: the owner of dialogs, the MDI area, menu items and the scanning timers.
#include <QString>

class QAction;
class QMdiArea;
class QWidget;

class StationShell {
public:
    virtual ~StationShell() = default;
    // The window dialogs and message boxes belong to.
    virtual QWidget* window() = 0;
    virtual QMdiArea* childArea() = 0;
    // A menu item by its control name ("mnuAddBank3"); null when there is none.
    virtual QAction* menuItem(const QString& name) const = 0;
    virtual int pollInterval() const = 0;
    virtual void setPollInterval(int ms) = 0;
    // Polling, the GUI refresh and the alarm scan together (Device Setup, project load).
    virtual void pauseScanning() = 0;
    virtual void resumeScanning() = 0;
};
