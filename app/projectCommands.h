#pragma once
// Load Project and Save Project of the File menu.
class frmMain;
class QString;

void connectProjectCommands(frmMain& main);

// True when a project may be loaded now; tells the user why when not.
bool projectLoadAllowed(frmMain& main);
void loadProject(frmMain& main);
void saveProject(frmMain& main);
// Reads the configuration again after a project was copied in; false when a reader failed.
bool reloadConfigFiles(frmMain& main);
// Where saved projects are offered and browsed from.
QString projectsFolder();
