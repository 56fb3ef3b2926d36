/*
 * Keeps the option pairs in memory and fills them from screens.cfg in the project's Defaults
 * folder. Both accessors read the array that the load writes, so every text is empty until a load
 * has run. A failed load is told to the user in a box and not to the caller.
 */
#include "comms/screenConfigCls.h"

#include "core/Failure.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "platform/widgets/MsgBox.h"
#include "platform/files/TextFile.h"

QString& screenConfigCls::screenOption(int i, int p) {
    if (i < 0 || i >= kOptions || p < 0 || p > 1)
        throw KestovaError(failure::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    return m_options[i][p];
}

const QString& screenConfigCls::screenOption(int i, int p) const {
    return const_cast<screenConfigCls*>(this)->screenOption(i, p);
}

void screenConfigCls::readScreenConfigFile() {
    const auto l = textfile::readLines(svc().fileIo->projectPath(QStringLiteral("\\Defaults\\screens.cfg")),
                                       textfile::capFor(kOptions, 2 * (textfile::nameChars + 1)));
    bool ok = l.has_value();
    // Each row is stored as soon as it is split: a file that ends after 10 lines leaves options 0
    // to 9 new and 10 to 35 as they were.
    for (int i = 0; ok && i < kOptions; ++i) {
        if (i >= l->size()) { ok = false; break; }
        const QStringList parts = (*l)[i].split(QLatin1Char(','));
        if (parts.size() < 2) { ok = false; break; }
        m_options[i][0] = parts[0];
        m_options[i][1] = parts[1];
    }
    if (!ok)
        msg::box(QStringLiteral("The application has encountered and error while reading file\r\nscreens.cfg. The file is damaged or missing."),
                 msg::OKOnly);
}
