#pragma once
// The project's configuration readers in the station's fixed order (device tables, logging
// options, communication and alarm settings, security, e-mail, relay card, web).
class Services;

enum class ConfigRead {
    StartUp,      // with the software alarms; a missing recipients file fails the start (throws)
    ProjectLoad,  // without the software alarms; a missing recipients file is returned to the caller
};

// Every reader reports its own failure and the reading goes on; a damaged recipients file
// leaves e-mail off. False when the recipients file is missing (at start-up it throws instead).
bool readConfigFiles(Services& s, ConfigRead mode);
