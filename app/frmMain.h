#pragma once
// The station's main window: the MDI area holding every other window, the menus, the status
// bar and the timers the whole station shares.
#include "comms/PollTimer.h"
#include "core/StationShell.h"

#include <QHash>
#include <QMainWindow>
#include <QTimer>

#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QLabel;
class QMenu;
class QAction;
class ModbusBus;
class ModbusChannel;
class pollingEngine;
class frmMainDisplay;

class frmMain : public QMainWindow, public StationShell {
    Q_OBJECT
public:
    frmMain();

    // What the lower floors may ask of the shell.
    QWidget* window() override { return this; }
    QMdiArea* childArea() override { return mdiArea; }
    QAction* menuItem(const QString& name) const override { return item(name); }
    int pollInterval() const override { return commsTimer.interval(); }
    void setPollInterval(int ms) override { commsTimer.setInterval(ms); }
    void pauseScanning() override;
    void resumeScanning() override;

    QMdiArea* mdiArea = nullptr;
    PollTimer commsTimer;     // polling; the engine holds its ticks while a read is in flight
    QTimer guiTimer;          // GUI refresh and the system log's midnight check
    QTimer multiLogTimer;     // automatic logging and interval rows
    QTimer secTimer;          // web pages every 30 ticks, automatic log-out
    QTimer dialerResetTimer;  // end of a dialer relay pulse

    ModbusBus* modbusBus = nullptr;  // owns the serial port
    ModbusChannel* Modctl1 = nullptr;  // polling reads
    ModbusChannel* Modctl2 = nullptr;  // queued writes (modbusWriteControl)
    pollingEngine* polling = nullptr;

    // Menus and items by their control names ("mnuOpen", "cGroup3", "mnuAddBank7", ...).
    QAction* item(const QString& name) const { return m_items.value(name); }
    QMenu* menu(const QString& name) const { return m_menus.value(name); }

    void setStatusText(const QString& text);
    QString statusText() const;

    // Hides the menu items that the screen options switch off; never shows one.
    void configMainMenu();
    // True (after telling the user) when a display window is open.
    bool displayWindowsOpen();
    // Adds a child window to the MDI area.
    QMdiSubWindow* addChild(QMdiSubWindow* w);

    void onMnuRtModeClick();
    void mnuSimMode_Click();

    // Opens one thumbnail bank: theBankNumber its first device index (0, 4 ... 124),
    // displayBank the bank number as shown in its caption.
    frmMainDisplay* addControlBank(int16_t theBankNumber, const QString& displayBank);
    // The 500 ms GUI tick: the system log's midnight check and the refresh of every bank window.
    void onGuiTick();


protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMenus();
    QAction* add(QMenu* m, const QString& name, const QString& caption);
    QAction* separator(QMenu* m, const QString& name);
    QMenu* addMenu(QMenu* parent, const QString& name, const QString& caption);
    void hide(const QString& name);
    void onSecTick();
    void refreshThumbnailSlot(frmMainDisplay& bank, int slot, int16_t controllerBank);
    void onPollTick();
    void windowCommand(const QString& key, const std::function<void()>& fn);
    void cascade();
    void tileHorizontal();
    void tileVertical();
    void refreshWindowMenu();

    QHash<QString, QAction*> m_items;
    QHash<QString, QMenu*> m_menus;
    QLabel* m_panel[3] = {};
    QMenu* m_windowMenu = nullptr;
    QList<QAction*> m_windowList;
};

// The main window of the current services, or null.
frmMain* stationMainWindow();
