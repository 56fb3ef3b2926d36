/*
 * Asks the user something and returns the answer. A message request first passes through
 * intercepted, which counts it and may answer it from a handler or, when the environment names a
 * log file, with the default button; otherwise run builds a modal box and waits. The text prompt
 * has its own handler and dialog and touches neither the counter nor the log. The handlers and the
 * counter are shared by the whole process without a lock.
 */
#include "platform/widgets/MsgBox.h"

#include "platform/widgets/Twips.h"
#include "platform/widgets/WindowFrame.h"

#include <QApplication>
#include <QFile>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace msg {
namespace {
Handler& handler() {
    static Handler h;
    return h;
}
}  // namespace

const QString& appTitle() {
    static const QString t = QStringLiteral("BRK Kestova");
    return t;
}

// An empty handler takes the replacement away again.
void setHandler(Handler h) { handler() = std::move(h); }

// Style 292 is YesNo + Question + DefaultButton2: the low three bits give row 4, the default bits
// give column 1, and the answer is No. A third default on a set of two buttons falls on the
// second, and an unknown button set counts as OK alone.
int defaultAnswer(int style) {
    const int buttons = style & 7;
    const int def = (style & 0xF00) == DefaultButton2 ? 1 : (style & 0xF00) == DefaultButton3 ? 2 : 0;
    static const int answers[6][3] = {{OK, OK, OK},           {OK, Cancel, Cancel}, {Abort, Retry, Ignore},
                                      {Yes, No, Cancel},      {Yes, No, No},        {Retry, Cancel, Cancel}};
    return answers[buttons <= 5 ? buttons : 0][def];
}

namespace {
int g_boxes = 0;
}

int boxCount() { return g_boxes; }

// Returns true when the answer is already settled and no box may be shown. A handler goes before
// the log, so with one set nothing is written.
bool intercepted(const Request& r, int& answer) {
    // Counted before the outcome is known, so boxes answered by a handler or the log count too; a
    // direct call of run does not.
    ++g_boxes;
    if (handler()) {
        answer = handler()(r);
        return true;
    }
    const QByteArray log = qgetenv("KESTOVA_MSGBOX_LOG");
    if (log.isEmpty()) return false;
    QFile f(QString::fromLocal8Bit(log));
    if (f.open(QIODevice::Append | QIODevice::WriteOnly)) {
        QString text = r.text;
        // The pair goes first: replacing single line feeds first would leave a stray carriage
        // return. Each request thus stays on one line of the log.
        text.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
        text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        f.write((r.title + QLatin1Char('|') + QString::number(r.style) + QLatin1Char('|') + text + QLatin1Char('\n')).toUtf8());
    }
    // The default is given even when the log cannot be opened, so an unattended run never waits.
    answer = defaultAnswer(r.style);
    return true;
}

int box(const QString& text, int style, const QString& title, QWidget* owner) {
    Request r{text, title.isEmpty() ? appTitle() : title, style, false};
    int answer = 0;
    if (intercepted(r, answer)) return answer;
    return run(r, owner ? owner : QApplication::activeWindow());
}

int run(const Request& r, QWidget* parent, const std::function<void(QWidget&)>& placed, int autoCloseMs) {
    const int style = r.style;
    QMessageBox mb(parent);
    frame::set(mb, frame::Close, frame::Border::Fixed);
    mb.setWindowTitle(r.title);
    mb.setText(r.text);
    // Plain text keeps a message with angle brackets from being read as markup.
    mb.setTextFormat(Qt::PlainText);
    // The icon is one number, not a set of flags: Exclamation (48) holds the bits of both Critical
    // (16) and Question (32), so the whole field is compared.
    switch (style & 0x70) {
        case Critical: mb.setIcon(QMessageBox::Critical); break;
        case Question: mb.setIcon(QMessageBox::Question); break;
        case Exclamation: mb.setIcon(QMessageBox::Warning); break;
        case Information: mb.setIcon(QMessageBox::Information); break;
        default: mb.setIcon(QMessageBox::NoIcon);
    }
    struct B { QMessageBox::StandardButton b; int answer; };
    static const std::vector<B> sets[6] = {
        {{QMessageBox::Ok, OK}},
        {{QMessageBox::Ok, OK}, {QMessageBox::Cancel, Cancel}},
        {{QMessageBox::Abort, Abort}, {QMessageBox::Retry, Retry}, {QMessageBox::Ignore, Ignore}},
        {{QMessageBox::Yes, Yes}, {QMessageBox::No, No}, {QMessageBox::Cancel, Cancel}},
        {{QMessageBox::Yes, Yes}, {QMessageBox::No, No}},
        {{QMessageBox::Retry, Retry}, {QMessageBox::Cancel, Cancel}}};
    const auto& set = sets[(style & 7) <= 5 ? (style & 7) : 0];
    const int def = defaultAnswer(style);
    for (const auto& b : set) {
        mb.addButton(b.b);
        if (b.answer == def) mb.setDefaultButton(b.b);
    }
    if (placed) {
        // A zero timer fires once exec runs its event loop. The references stay valid because exec
        // does not return before the box is finished.
        QTimer::singleShot(0, &mb, [&mb, &placed] { placed(mb); });
    }
    if (autoCloseMs > 0) {
        // Closes this box only: the timer dies with it when it is answered first.
        QTimer::singleShot(autoCloseMs, &mb, [&mb] { mb.close(); });
    }
    const int shown = mb.exec();
    for (const auto& b : set)
        if (b.b == shown) return b.answer;
    // Closed by Escape or the close box: the box's cancel answer, or OK when it has none.
    for (const auto& b : set)
        if (b.answer == Cancel) return Cancel;
    // AbortRetryIgnore and YesNo have no Cancel, so they fall back to their default button.
    return set.size() == 1 ? OK : def;
}
namespace {
InputHandler& inputHandler() {
    static InputHandler h;
    return h;
}

// The prompt beside OK and Cancel, the text box across the bottom; a fixed border, wide enough
// for its caption (the window frame sees to that) and for the longest line of its prompt.
class InputDialog : public QDialog {
public:
    InputDialog(const QString& prompt, const QString& title, const QString& def, QWidget* owner) : QDialog(owner) {
        setObjectName(QStringLiteral("InputBox"));
        setWindowTitle(title);
        frame::set(*this, frame::Close, frame::Border::Fixed);
        auto* grid = new QGridLayout(this);
        auto* label = new QLabel(QString(prompt).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* ok = new QPushButton(QStringLiteral("OK"));
        auto* cancel = new QPushButton(QStringLiteral("Cancel"));
        ok->setDefault(true);
        text = new QLineEdit(def);
        grid->addWidget(label, 0, 0, 3, 1);
        grid->addWidget(ok, 0, 1);
        grid->addWidget(cancel, 1, 1);
        grid->setRowStretch(2, 1);
        grid->addWidget(text, 3, 0, 1, 2);
        grid->setColumnStretch(0, 1);
        // 4800 twips are 320 pixels at font scale 1.
        setMinimumWidth(twips::toPx(4800));
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        text->selectAll();
        text->setFocus();
    }
    QLineEdit* text;
};
}  // namespace

void setInputHandler(InputHandler h) { inputHandler() = std::move(h); }

QString inputBox(const QString& prompt, const QString& title, const QString& def, QWidget* owner) {
    // The handler is not given the suggested text; it has to supply the whole answer.
    if (inputHandler()) return inputHandler()(prompt, title);
    InputDialog box(prompt, title, def, owner ? owner : QApplication::activeWindow());
    // An accepted empty text and a cancelled prompt both come back as an empty string.
    return box.exec() == QDialog::Accepted ? box.text->text() : QString();
}
}  // namespace msg
