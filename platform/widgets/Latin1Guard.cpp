#include "platform/widgets/Latin1Guard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

namespace latin1 {
namespace {
constexpr int kNoteMs = 5000;

// One note at a time, owned by the box it is about. A tool tip of the platform would not do:
// it hides at the release of the very key that was refused.
QPointer<QLabel>& note() {
    static QPointer<QLabel> n;
    return n;
}

QLabel* noteFor(QWidget* box) {
    QPointer<QLabel>& n = note();
    if (n && n->parentWidget() == box) return n;
    delete n.data();
    auto* label = new QLabel(box, Qt::ToolTip | Qt::FramelessWindowHint);
    label->setObjectName(QStringLiteral("latin1Note"));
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

qsizetype firstOutside(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].unicode() > 0xFF) return i;
    return -1;
}

QString firstOutsideChar(const QString& text) {
    const qsizetype i = firstOutside(text);
    if (i < 0) return QString();
    const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    return text.mid(i, pair ? 2 : 1);
}

QString refusalText(const QString& character) {
    return QStringLiteral("\"%1\" cannot be used here: this text is kept in a file of Western European "
                          "(Latin-1) characters only.")
        .arg(character);
}

void tellRefused(QWidget* box, const QString& character) {
    if (!box) return;
    const QString text = refusalText(character);
    // Not inside the box's own edit: the note comes once the keystroke has been refused.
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

QString shownNote() {
    const QPointer<QLabel>& n = note();
    return n && n->isVisible() ? n->text() : QString();
}

Validator::Validator(QWidget* box, const QValidator* rules) : QValidator(box), m_box(box), m_rules(rules) {}

QValidator::State Validator::validate(QString& input, int& pos) const {
    const QString refused = firstOutsideChar(input);
    if (!refused.isEmpty()) {
        tellRefused(m_box, refused);
        return Invalid;
    }
    return m_rules ? m_rules->validate(input, pos) : Acceptable;
}

void Validator::fixup(QString& input) const {
    if (m_rules) m_rules->fixup(input);
}

void guard(QLineEdit* box) {
    if (!box) return;
    // The box's own rules stay with it and are asked after the refusal.
    const QValidator* rules = box->validator();
    box->setValidator(new Validator(box, rules));
}
}  // namespace latin1
