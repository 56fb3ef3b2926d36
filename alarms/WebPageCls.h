#pragma once
// HTML status pages: switch and folder.
#include <QString>

class WebPageCls {
public:
    bool webOn = false;
    QString webFolder;
    void readWebFile();
    void writePages();  // every 30 s while switched on
};
