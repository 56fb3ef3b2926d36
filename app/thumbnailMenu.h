#pragma once
// The Thumbnails menu: items mnuAddBank1..mnuAddBank32 open their bank of four devices.
class frmMain;

void connectThumbnailMenu(frmMain& main);
