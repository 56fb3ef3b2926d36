/*
 * Splits the settings text into 24 fixed lines and a tail, and joins them again for writing. parse
 * and hasPort both judge the port line through portOf, so they accept the same texts. selectPort
 * replaces that one line, and bytes then returns it among the lines parse kept.
 */
#include "configurator/ModservFile.h"

#include <QStringList>

bool ModservFile::parse(const std::optional<QByteArray>& bytes, int& port) {
    port = -1;
    m_lines.fill(QString());
    m_after.clear();
    if (!bytes) return false;
    QStringList all = QString::fromLatin1(*bytes).split(QLatin1Char('\n'));
    if (!all.isEmpty() && all.last().isEmpty()) all.removeLast();  // the final line end
    for (QString& l : all)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    for (int i = 0; i < kLines && i < all.size(); ++i) m_lines[static_cast<size_t>(i)] = all[i];
    for (int i = kLines; i < all.size(); ++i) m_after << all[i];
    // The lines are already stored here, so a short file leaves the rest empty and bytes still
    // writes 24 lines.
    if (all.size() < kLines) return false;
    return portOf(m_lines[kPortLine], port);
}

bool ModservFile::portOf(const QString& line, int& port) {
    if (!line.startsWith(QLatin1String("COM:="))) return false;
    // Only the two characters after the key are the port.
    bool ok = false;
    // "COM:=12" gives 12, and "COM:=-1" gives -1.
    const int n = line.mid(5, 2).toInt(&ok);
    if (!ok || n < -1 || n >= kPorts) return false;
    port = n;
    return true;
}

bool ModservFile::hasPort() const {
    int port = -1;
    return portOf(m_lines[kPortLine], port);
}

void ModservFile::selectPort(int index) {
    if (index < 0 || index >= kPorts) return;
    m_lines[kPortLine] = QStringLiteral("COM:=") + QString::number(index);
}

QByteArray ModservFile::bytes() const {
    QByteArray out;
    for (const QString& l : m_lines) out += l.toLatin1() + "\r\n";
    for (const QString& l : m_after) out += l.toLatin1() + "\r\n";
    return out;
}
