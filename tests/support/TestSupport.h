#pragma once
// Fixtures shared by the tests: a fresh service set in a temporary project folder, captured
// message boxes and settings kept away from the user's own.
#include "core/Services.h"
#include "platform/modbus/ModbusBus.h"
#include "platform/widgets/MsgBox.h"

#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class StationTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file under the project folder (sub-path like "Defaults/tags.tgn").
    void writeProjectFile(const QString& sub, const QByteArray& content);
    QString projectPath(const QString& sub) const;
    // Copies the bundled demo project's Defaults/ into the project folder.
    void copyDemoDefaults();

    // A write control whose port does not exist: a write goes out (and is audited) but reaches
    // no controller. For tests that check what a window hands to the write path.
    void useUnreachableWriteControl();

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<Services> services;
    std::unique_ptr<ModbusBus> unreachableBus;
    QList<msg::Request> boxes;  // every message box shown, in order
    int nextAnswer = 0;         // 0: each box takes its default answer
};

class frmMain;

// A station with its (hidden) main window, so readers and menus have their timers and items.
class MainWindowOnlyTest : public StationTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Replaces the main window with a fresh one.
    void newMainWindow();
    frmMain* main = nullptr;
};

class QAbstractItemView;
class QModelIndex;
// Ticks or unticks the check box of `index` with a mouse click on it, as a user does (the view
// must be shown).
void clickCheckBox(QAbstractItemView* view, const QModelIndex& index);

QString demoFolder();
// The environment of a test binary run as a child that the test kills: its kill is expected,
// and its temporary folders go under `scratch`, which the killing test removes.
QProcessEnvironment killableChildEnvironment(const QString& scratch);
void copyTree(const QString& from, const QString& to);
