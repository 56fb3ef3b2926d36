#pragma once
// The main menu's commands that open one window each (View, Setup and Help menus).
class frmMain;
class QString;

void connectWindowCommands(frmMain& main);

class frmHistory;
class QMdiArea;
// The viewer's plot goes to the historical plot window of `area`; a row clicked afterwards moves
// that window's data cursor.
void connectHistoryPlot(frmHistory& viewer, QMdiArea& area);

// The help file shipped beside the program ("" when it is missing).
QString helpFilePath();
// A help file to show instead of the one beside the program; empty: the one beside it.
void setHelpFileOverride(const QString& path);
