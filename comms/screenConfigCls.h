#pragma once
// The 36 screen options of the project (screens.cfg): name and value text each.
#include <QString>

#include <array>

class screenConfigCls {
public:
    static constexpr int kOptions = 36;
    // (i, 0) the option's name, (i, 1) its value; only exactly "False" hides.
    QString& screenOption(int i, int p);
    const QString& screenOption(int i, int p) const;

    void readScreenConfigFile();

private:
    std::array<std::array<QString, 2>, kOptions> m_options;
};
