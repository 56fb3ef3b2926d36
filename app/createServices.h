#pragma once
// Creates the station's 17 services in their fixed order, then keys the cipher.
class Services;

void createServices(Services& s);
