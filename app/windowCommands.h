#pragma once
// The main menu's commands that open one window each (View, Setup and Help menus).
class frmMain;
class QString;

void connectWindowCommands(frmMain& main);

// The help file shipped beside the program ("" when it is missing).
QString helpFilePath();
