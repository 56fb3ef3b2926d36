#pragma once
// What the configurator window does, without its widgets: the tag table, the six grids, the
// screen items and the driver's port, read from the project's files when it opens and written
// back on Save or on leaving with a save. Every reader and writer reports its own failure in a
// message box and returns, so that the next file is still read or written.
#include "configurator/ConfigGrid.h"
#include "configurator/CfgFiles.h"
#include "configurator/ModservFile.h"
#include "configurator/TagTable.h"

#include <QObject>
#include <QSet>
#include <QStandardItemModel>

#include <array>

// The loop editors' content (names, decimal position, limits) and how they are shown.
struct LoopEditors {
    QString pv, sp, out;
    int decPos = 0;
    double low = 0, high = 0;
    int limitDecimals = 0;
    double limitMin = -32767, limitMax = 32767;
    QString lowerLabel = QStringLiteral("SP/Scale Min:");
    QString upperLabel = QStringLiteral("SP/Scale Max:");
    bool loopShown = true;    // SP and %Out names
    bool limitsShown = true;  // the two limit editors
    // What the user changed since the editors were loaded: only that is stored, so that
    // clicking through the loops never rewrites a value the editors cannot hold as read.
    bool decChanged = false, lowChanged = false, highChanged = false;
};

class HardwareConfig : public QObject {
    Q_OBJECT
public:
    explicit HardwareConfig(QObject* parent = nullptr);

    static const QString& title();  // "BRK Kestova Config"

    // Opening: reads the driver's port, tags.tgn, builds the grids, reads the per-device files
    // and screens.cfg, and loads loop 1 of address 1 into the editors.
    void open(const QString& folder);
    void save(bool atExit = false);
    // Restore of the factory names of the tab with this caption (asks first).
    void restore(const QString& tabCaption);
    // The two questions on closing; true when the program may end (after saving if asked to).
    bool confirmClose();
    // Another tab shown.
    void tabShown(const QString& tabCaption);

    // Device table
    void pickType(int col, int row, int flag = 0);
    void mainGridChange(int col, int row);
    void applyTypeLimits(int address, int type);
    void greyNameCells(int address, int count, ConfigGrid& grid);
    void greyLoopRow(int address);

    // Loop editors
    void selectLoopCell(int col, int row);
    void storeLoopEditors(int col, int row);
    void showLoopEditors();
    // The user's changes of the decimal position and the limits. A loop's low limit above its
    // high limit is refused (false, the editors as they were): the station's setpoint entry
    // would have no value left to take. limitRefusal says why, for the note beside the box.
    void setDecPos(int value);
    bool setLowLimit(double v);
    bool setHighLimit(double v);
    QString limitRefusal(bool low) const;

    // Driver port: entry 0 to 23 ("Comm 1" to "Comm 24").
    void commSelect(int index);
    int commIndex() const { return m_commIndex; }
    const ModservFile& modserv() const { return m_modserv; }

    // Files, as the window calls them
    void readModservIni();
    void writeModservIni();
    void readTagFile();
    void writeTagFile();
    void readCfgFile(const QString& name, ConfigGrid& grid);
    void writeCfgFile(const QString& name, const ConfigGrid& grid);
    void readScreenFile();
    void writeScreenFile();

    QString filePath(const QString& name) const;

    QString projectFolder;
    TagTable tagTable;
    ConfigGrid mainGrid{128, 8};
    ConfigGrid loopGrid{128, 30};
    ConfigGrid eventGrid{128, 64};
    ConfigGrid diGrid{128, 16};
    ConfigGrid doGrid{128, 32};
    ConfigGrid almGrid{128, 30};
    QStandardItemModel screenList;
    std::array<cfgfiles::ScreenItem, cfgfiles::kScreenItems> screenItems;

    bool restoreDefaults = false;
    int loopEditKind = 1;
    int curTagRecord = 0;
    int curLoopCol = 1;
    int curLoopRow = 1;
    LoopEditors editors;
    QString infoText = QStringLiteral("Editing Main Device Setup");

signals:
    void editorsChanged();  // content, ranges, labels or visibility of the loop editors
    void focusPvName();     // a loop cell was picked: typing goes to the PV name
    void infoChanged(const QString& text);
    void commIndexChanged(int index);

private:
    void setInfo(const QString& text);
    void buildMainGrid();
    void buildLoopGrid();
    void buildEventGrid();
    static void buildNameGrid(ConfigGrid& grid, const QString& head);
    double limitValue(double v) const;
    bool applyDecPos(int value);
    bool limitsCross(double low, double high) const;
    bool mayOverwrite(const QString& file);
    bool m_tagReadFailed = false;
    // Files that are there but could not be read whole (names as the messages give them).
    QSet<QString> m_unread;
    int m_commIndex = -1;
    ModservFile m_modserv;
};
