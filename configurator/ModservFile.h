#pragma once
// The serial driver settings file as the configurator keeps it: its first 24 lines as read,
// of which only line 6 ("COM:=n", the port counted from 0) is the configurator's. The other
// lines (the serial layer's PORT, BAUD, ... settings) are kept exactly as found, and so are
// lines after the 24th.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class ModservFile {
public:
    static constexpr int kLines = 24;
    static constexpr int kPortLine = 5;  // position of line 6
    static constexpr int kPorts = 24;

    // Takes the file's bytes (nullopt: missing). Returns false when the file is missing, has
    // fewer than 24 lines or its port line holds no port from -1 to 23; `port` is then -1.
    // Otherwise `port` is the entry to select (-1: none). Lines read stay either way.
    bool parse(const std::optional<QByteArray>& bytes, int& port);
    // A port chosen (0 to 23): line 6 becomes its normal form.
    void selectPort(int index);
    // Line 6 holds a port the station can read (COM:=-1 to COM:=23).
    bool hasPort() const;
    // The 24 lines (and any after them), each ended by CR LF.
    QByteArray bytes() const;

    const QString& line(int i) const { return m_lines[static_cast<size_t>(i)]; }

private:
    static bool portOf(const QString& line, int& port);
    std::array<QString, kLines> m_lines;
    QStringList m_after;
};
