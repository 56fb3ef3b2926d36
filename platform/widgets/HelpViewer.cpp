/*
 * Starts an external program on a help file and reports through a callback when it fails early.
 * The grace timer and the two process signals share one flag, and whichever comes first settles
 * the outcome.
 */
#include "platform/widgets/HelpViewer.h"

#include <QProcess>
#include <QTimer>

#include <memory>

namespace helpviewer {
void open(const QString& file, QObject* owner, std::function<void()> noWindow, int graceMs) {
    QStringList command = QProcess::splitCommand(qEnvironmentVariable("KESTOVA_HELP_VIEWER"));
    if (command.isEmpty()) command = {QStringLiteral("xdg-open")};
    auto* p = new QProcess(owner);
    p->setProgram(command.takeFirst());
    p->setArguments(command << file);
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    // Watching ends at the grace time or at the first verdict; the process object lives until
    // the viewer ends (or with its owner).
    auto watching = std::make_shared<bool>(true);
    auto failed = [watching, noWindow = std::move(noWindow)] {
        if (!*watching) return;
        *watching = false;
        if (noWindow) noWindow();
    };
    // Tied to the process object, so the timer does nothing once that is gone.
    QTimer::singleShot(graceMs, p, [watching] { *watching = false; });
    QObject::connect(p, &QProcess::errorOccurred, p, [p, failed](QProcess::ProcessError e) {
        // A failed start brings no finished signal, so it is settled and cleaned up here; a crash
        // does bring one and is judged there.
        if (e != QProcess::FailedToStart) return;
        failed();
        p->deleteLater();
    });
    QObject::connect(p, &QProcess::finished, p, [p, failed, watching](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0) failed();
        *watching = false;
        p->deleteLater();
    });
    p->start();
}
}  // namespace helpviewer
