#pragma once
// Creates the station's 17 services in their fixed order, then keys the cipher.
class Services;

void createServices(Services& s);
// Points the lower floors' views (access check, alarm switches, log settings, the beep switch)
// at the current services; again whenever one of those services is replaced.
void linkServices(Services& s);
