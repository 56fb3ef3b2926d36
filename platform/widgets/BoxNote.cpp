#include "platform/widgets/BoxNote.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

namespace boxnote {
namespace {
constexpr int kNoteMs = 5000;

// Owned by the box it is about. A tool tip of the platform would not do: it hides at the
// release of the very key that was refused.
QPointer<QLabel>& note() {
    static QPointer<QLabel> n;
    return n;
}

QLabel* noteFor(QWidget* box) {
    QPointer<QLabel>& n = note();
    if (n && n->parentWidget() == box) return n;
    delete n.data();
    auto* label = new QLabel(box, Qt::ToolTip | Qt::FramelessWindowHint);
    label->setObjectName(QStringLiteral("boxNote"));
    label->setTextFormat(Qt::PlainText);
    label->setPalette(QToolTip::palette());
    label->setFont(QToolTip::font());
    label->setAutoFillBackground(true);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setMargin(3);
    auto* hide = new QTimer(label);
    hide->setObjectName(QStringLiteral("hide"));
    hide->setSingleShot(true);
    hide->setInterval(kNoteMs);
    QObject::connect(hide, &QTimer::timeout, label, &QWidget::hide);
    n = label;
    return label;
}
}  // namespace

void show(QWidget* box, const QString& text) {
    if (!box) return;
    // Not inside the box's own handling: the note comes once the refusal is done.
    QTimer::singleShot(0, box, [box = QPointer<QWidget>(box), text] {
        if (!box || !box->isVisible()) return;
        QLabel* n = noteFor(box);
        n->setText(text);
        n->adjustSize();
        n->move(box->mapToGlobal(QPoint(0, box->height())));
        n->show();
        n->findChild<QTimer*>(QStringLiteral("hide"))->start();
    });
}

QString shown() {
    const QPointer<QLabel>& n = note();
    return n && n->isVisible() ? n->text() : QString();
}
}  // namespace boxnote
