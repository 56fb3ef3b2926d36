/*
 * Mails alarms one at a time from the queue m_held, and loads and stores the recipients and the
 * mail account as enciphered lines. emailSMSAlarms appends an alarm, openNext connects for the
 * front one, and onSmtp1State sends it once the connection is ready. An alarm leaves the queue
 * when it has been sent or refused for good; otherwise it stays at the front and the m_retry timer
 * leads back to openNext. emailSending marks a connection in use, and while m_retry runs new
 * alarms just wait in line.
 */
#include "alarms/emailCls.h"

#include "alarms/AlarmLog.h"

#include "core/Failure.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "core/fileIoCls.h"
#include "platform/widgets/MsgBox.h"
#include "platform/peripherals/SmtpMail.h"
#include "platform/files/TextFile.h"

#include <QFileInfo>
#include <QTableWidget>

#include <algorithm>
#include <utility>

namespace {
[[noreturn]] void outOfRange() { throw KestovaError(failure::SubscriptOutOfRange, QStringLiteral("Subscript out of range")); }

QString usersPath() { return svc().fileIo->projectPath(QStringLiteral("\\Defaults\\eUsers.cfg")); }
QString smtpPath() { return svc().fileIo->projectPath(QStringLiteral("\\Defaults\\eSmtp.cfg")); }

// 30 recipients of five 35-character fields, enciphered as hex, fill some 35 KB.
constexpr qint64 kUsersFileLimit = 1 << 20;

// "1"/"True" or any non-zero number: set. Anything but a number or True/False is a type mismatch.
bool flagSet(const QString& text) {
    const auto b = textfile::toSwitch(text);
    if (!b) throw KestovaError(failure::TypeMismatch, QStringLiteral("Type mismatch"));
    return *b;
}

void writeFailed(const QString& path, const QString& what) {
    // A missing folder is reported as path not found, any other failed write as a device error.
    const Failure f = QFileInfo(QFileInfo(path).path()).isDir() ? Failure{failure::DeviceIO, QStringLiteral("Device I/O error")}
                                                                 : Failure{failure::PathNotFound, QStringLiteral("Path not found")};
    msg::box(QStringLiteral("Error %1 = %2. %3! Please Contact\r\nfactory with this error.").arg(f.number).arg(f.description, what),
             msg::Critical | msg::OKOnly);
}
}  // namespace

emailCls::emailCls() {
    // Single shot, because tryLater starts each wait anew with a length of its own.
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (!emailSending) openNext();
    });
}
emailCls::~emailCls() = default;

QString emailCls::eUserInfo(int field, int slot) const {
    if (field < 0 || field >= FieldCount || slot < 0 || slot >= SlotCount) outOfRange();
    return m_users[slot][field];
}

void emailCls::setEUserInfo(int field, int slot, const QString& value) {
    if (field < 0 || field >= FieldCount || slot < 0 || slot >= SlotCount) outOfRange();
    m_users[slot][field] = value;
}

QString emailCls::eSmtpInfo(int index) const {
    if (index < 0 || index >= FieldCount) outOfRange();
    return m_smtp[index];
}

void emailCls::setESmtpInfo(int index, const QString& value) {
    if (index < 0 || index >= FieldCount) outOfRange();
    m_smtp[index] = value;
}

// Forces the delays into a usable order: 0 and 0 become 1 and 1, and 5000 and 1000 become 5000 and
// 5000. A first delay of 0 would stay 0 when doubled, and retries would follow one another without
// a pause.
void emailCls::setRetryDelays(int firstMs, int lastMs) {
    m_firstRetryMs = std::max(1, firstMs);
    m_lastRetryMs = std::max(m_firstRetryMs, lastMs);
    m_nextRetryMs = m_firstRetryMs;
}

SmtpMail& emailCls::Smtp1() {
    // The signals are connected only when the object is created; connecting on every call would
    // run the handlers several times for one event.
    if (!m_smtp1) {
        m_smtp1 = new SmtpMail(this);
        connect(m_smtp1, &SmtpMail::stateChanged, this, &emailCls::onSmtp1State);
        // The signal gives the code first and the text second, onSmtp1Error takes them the other
        // way round.
        connect(m_smtp1, &SmtpMail::errorOccurred, this, [this](int code, const QString& text) { onSmtp1Error(text, code); });
        connect(m_smtp1, &SmtpMail::recipientsRefused, this, &emailCls::onRecipientsRefused);
    }
    return *m_smtp1;
}

// The list ends at the first slot without a name, so recipients must fill the slots without gaps:
// with names in slots 0 and 2, slot 2 gets no mail. A recipient with both switches on adds two
// addresses, and a switch that does not convert makes flagSet throw.
QString emailCls::alarmAddresses() const {
    QStringList list;
    for (const auto& u : m_users) {
        if (u[fullName].isEmpty()) break;
        if (flagSet(u[emailAlarms])) list << u[emailAddress];
        if (flagSet(u[smsAlarms])) list << u[smsAddress];
    }
    return list.join(QLatin1Char(','));
}

void emailCls::emailSMSAlarms(const QString& almString, const QString& alarm) {
    // The addresses are fixed when the alarm rises; a later change of the recipients does not
    // touch alarms already in the queue.
    const QString list = alarmAddresses();
    if (list.isEmpty()) return;
    if (heldCount() >= WaitingLimit) {
        // A flood: the oldest alarms keep their place, the operator learns once that mail is behind.
        if (!m_lossReported) {
            m_lossReported = true;
            reportRow(errorRowText(QStringLiteral("%1 alarm messages waiting - newer alarms are not mailed").arg(WaitingLimit)),
                      "emailSMSAlarms");
        }
        return;
    }
    QString name = alarm;
    // Without a name of its own the alarm is called by its message in the report rows. Line breaks
    // become spaces first, so the words on either side stay apart.
    if (name.isEmpty()) name = SmtpMail::plainText(QString(almString).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    m_held.push_back({list, almString, name, false});
    if (m_retry.isActive()) {
        // The server is known to be away: this alarm waits behind the others, and is named now.
        reportWaiting(m_held.back());
        return;
    }
    // While a connection is in use nothing is started here: the Sent or Closed handling picks the
    // new alarm up from the queue.
    if (!emailSending) openNext();
}

// Copies the front alarm into eAddList and eAlmMess but leaves it in the queue, so it is still
// there for another try if sending fails. dropFirst removes it.
bool emailCls::takeFirst() {
    if (m_held.empty()) {
        m_lossReported = false;  // mail has caught up: a later flood is reported again
        return false;
    }
    eAddList = m_held.front().addresses;
    eAlmMess = m_held.front().text;
    return true;
}

void emailCls::openNext() {
    if (!takeFirst()) return;
    m_refusedForGood.clear();
    m_refusedForNow.clear();
    Smtp1().open(m_smtp[smtpServer], m_smtp[loginName], m_smtp[password]);
    emailSending = true;
}

// Sends what the last takeFirst copied, so a successful takeFirst must come before it. The refusal
// lists are emptied first, so that those found later belong to this message.
void emailCls::sendCurrent() {
    SmtpMail& m = Smtp1();
    m_refusedForGood.clear();
    m_refusedForNow.clear();
    m.message = {m_smtp[returnAddress], eAddList, m_smtp[subject], eAlmMess};
    m.send();
}

// Called once the server has accepted the front alarm or refused it for good. Either is an answer,
// so the next failure starts again from the shortest wait.
void emailCls::dropFirst() {
    if (!m_held.empty()) m_held.pop_front();
    m_nextRetryMs = m_firstRetryMs;  // the server answers again
    m_lastError.clear();
}

// Only stores the refusals; the Sent or error handling that follows takes them out and acts on
// them.
void emailCls::onRecipientsRefused(const QStringList& forGood, const QStringList& forNow, const QString& reply) {
    m_refusedForGood = forGood;
    m_refusedForNow = forNow;
    m_refusedReply = reply;
}

void emailCls::onSmtp1State(int newState, int status) {
    if (status != 0) return;
    switch (newState) {
        case SmtpMail::Ready:
            if (takeFirst())
                sendCurrent();
            else
                Smtp1().close();
            break;
        case SmtpMail::Sent: {
            // Taking the lists out with exchange leaves the members empty, so a later event cannot
            // report the same refusals again.
            const QStringList forGood = std::exchange(m_refusedForGood, {});
            const QStringList forNow = std::exchange(m_refusedForNow, {});
            if (m_held.empty()) {  // nothing of ours was under way
                Smtp1().close();
                break;
            }
            Held& first = m_held.front();
            if (!forGood.isEmpty())
                reportRow(errorRowText(m_refusedReply + QStringLiteral(" - alarm ") + first.alarm + QStringLiteral(" is not mailed to ") +
                                       forGood.join(QLatin1Char(' ')) + QStringLiteral(": refused by the mail server")),
                          "onSmtp1State");
            // Example: of a, b and c the server takes a, refuses b for good and puts c off. The
            // row above names b, the address list shrinks to "c", and the next try does not mail a
            // again.
            if (!forNow.isEmpty()) {
                // The others have it; those the server put off get it on a later try.
                first.addresses = forNow.join(QLatin1Char(','));
                // Lets tryLater name this alarm once more, now with the server's reply as the
                // reason.
                first.reported = false;
                Smtp1().close();
                tryLater(m_refusedReply);
                break;
            }
            // Must come before takeFirst, which would otherwise copy the same alarm and mail it
            // twice.
            dropFirst();
            // The next alarm goes out on the connection that is already logged in.
            if (takeFirst())
                sendCurrent();
            else
                Smtp1().close();
            break;
        }
        case SmtpMail::Closed:
            emailSending = false;
            // During a wait the timer does the opening; connecting here as well would cut the
            // delay short. With an empty queue openNext does nothing and the connection stays
            // closed.
            if (!m_retry.isActive()) openNext();  // an alarm that came in while the connection was closing
            break;
        default:
            break;
    }
}

// Commas are taken out of the whole text: "busy, try later" becomes "Email Error: busy try later".
QString emailCls::errorRowText(const QString& errorText) {
    return QString(QStringLiteral("Email Error: ") + errorText).remove(QLatin1Char(','));
}

void emailCls::reportRow(const QString& row, const char* key) {
    // A system-message row: it sends no mail itself. Without the alarm window (tests, a start-up
    // that has not loaded it yet) the failure still reaches the error log.
    if (AlarmLog* log = svc().alarmLog)
        log->writeUserAlarmToGrid(QStringLiteral("System"), row, QStringLiteral("Email"));
    else
        svc().error->writeErrorLog(QStringLiteral("emailCls - ") + QLatin1String(key), failure::DeviceIO, row);
}

// The reported flag limits this to one row per alarm, however many retries follow. The reason
// comes from m_lastError, which tryLater sets before it calls this.
void emailCls::reportWaiting(Held& h) {
    if (h.reported) return;
    h.reported = true;
    reportRow(errorRowText(m_lastError + QStringLiteral(" - alarm ") + h.alarm + QStringLiteral(" waits to be mailed")), "onSmtp1Error");
}

void emailCls::tryLater(const QString& errorText) {
    m_lastError = errorText;
    // Every alarm held is named once, in the order the alarms rose.
    for (Held& h : m_held) reportWaiting(h);
    m_retry.start(m_nextRetryMs);
    // Doubles the wait up to the upper limit: with delays of 1000 and 5000 the waits are 1000,
    // 2000, 4000, 5000 and then 5000 each time, until dropFirst resets them.
    m_nextRetryMs = std::min(m_lastRetryMs, m_nextRetryMs * 2);
}

// Sorts a failure into two kinds: an alarm refused for good is dropped and the next one tried at
// once, anything else keeps the alarm at the front and waits. emailSending is cleared first, since
// the retry timer does nothing while it is set.
void emailCls::onSmtp1Error(const QString& errorText, int code) {
    Smtp1().close();
    emailSending = false;
    const QStringList forGood = std::exchange(m_refusedForGood, {});
    const QStringList forNow = std::exchange(m_refusedForNow, {});
    // With nothing queued there is no alarm to name and nothing to retry, so the error ends here.
    if (m_held.empty()) return;
    Held& first = m_held.front();
    if (code == SmtpMail::Refused) {
        // Refused for good: trying again would only be refused again and hold up every later alarm.
        reportRow(errorRowText(errorText + QStringLiteral(" - alarm ") + first.alarm +
                               QStringLiteral(" is refused by the mail server and not mailed again")),
                  "onSmtp1Error");
        dropFirst();
        openNext();
        return;
    }
    // Without refusals for good the address list stays whole, and the next try goes to all of its
    // recipients.
    if (!forGood.isEmpty()) {
        // Some recipients refused for good, the rest put off: only those are tried again.
        reportRow(errorRowText(m_refusedReply + QStringLiteral(" - alarm ") + first.alarm + QStringLiteral(" is not mailed to ") +
                               forGood.join(QLatin1Char(' ')) + QStringLiteral(": refused by the mail server")),
                  "onSmtp1Error");
        first.addresses = forNow.join(QLatin1Char(','));
    }
    tryLater(errorText);
}

// Appends the row before the slot is looked up, so a bad usrPos leaves an empty row instead of an
// exception: at() throws, also for a negative number, which turns into a huge index. The grid
// takes ownership of the items set into it.
void emailCls::addEUserToList(QTableWidget& grid, int usrPos) const {
    const int row = grid.rowCount();
    grid.insertRow(row);
    auto cell = [&](int col, const QString& text) {
        auto* it = new QTableWidgetItem(text);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid.setItem(row, col, it);
    };
    try {
        const auto& u = m_users.at(static_cast<size_t>(usrPos));
        cell(0, u[fullName]);
        cell(1, u[emailAddress]);
        cell(2, u[smsAddress]);
        // Unlike flagSet this does not throw: text that is no valid switch is shown as False.
        const auto shown = [](const QString& f) {
            const auto b = textfile::toSwitch(f);
            return b && *b ? QStringLiteral("True") : QStringLiteral("False");
        };
        cell(3, shown(u[emailAlarms]));
        cell(4, shown(u[smsAlarms]));
    } catch (const std::exception&) {
        // the row stays incomplete
    }
}

bool emailCls::writeEUsers() {
    QStringList out;
    for (const auto& u : m_users) {
        // Slots without a name are left out, so gaps close on the next read: names in slots 0 and
        // 2 come back in slots 0 and 1. This gives alarmAddresses the unbroken list it needs.
        if (u[fullName].isEmpty()) continue;
        QStringList fields(u.begin(), u.end());
        // Each recipient is enciphered as a line of its own, which lets readEUsers name the
        // damaged record by its number.
        out << svc().fileIo->encryptData(fields.join(QLatin1Char(',')));
    }
    if (textfile::writePrivateLines(usersPath(), out)) return true;
    writeFailed(usersPath(), QStringLiteral("Error writing email users to file"));
    return false;
}

bool emailCls::writeSmtpInfo() {
    // The fields go out in array order, the order in which readSmtpInfo puts them back.
    const QStringList fields(m_smtp.begin(), m_smtp.end());
    if (textfile::writePrivateLines(smtpPath(), {svc().fileIo->encryptData(fields.join(QLatin1Char(',')))})) return true;
    writeFailed(smtpPath(), QStringLiteral("Error writing SMTP options to file"));
    return false;
}

// Deciphers and checks one recipient. The record number is set first and cleared only on success,
// so each early return leaves number and fault behind for the operator's message. u is filled
// before the checks, so the caller must discard it when the result is false.
bool emailCls::readRecord(int record, const QString& line, std::array<QString, FieldCount>& u) {
    m_badRecord = record;
    const QString plain = svc().fileIo->decryptData(line);
    // An empty text can only mean failure here, since a written record holds at least the commas
    // between its fields.
    if (plain.isEmpty()) {
        m_badFault = QStringLiteral("does not decipher");
        return false;
    }
    const QStringList f = plain.split(QLatin1Char(','));
    if (f.size() < FieldCount) {
        m_badFault = QStringLiteral("has fewer than five fields");
        return false;
    }
    for (int i = 0; i < FieldCount; ++i) u[i] = f[i];
    // What the settings window writes, and nothing else: a record the sender could not use would
    // otherwise stop the mail of every recipient, or of this one, without a word.
    const QString who = QStringLiteral("(") + SmtpMail::plainText(u[fullName]).left(40) + QStringLiteral(") ");
    // A record without a name would end the loop in alarmAddresses and cut off every recipient
    // after it.
    if (u[fullName].isEmpty()) {
        m_badFault = QStringLiteral("has no name");
        return false;
    }
    const struct {
        int flag, address;
        const char* what;
    } kinds[] = {{emailAlarms, emailAddress, "e-mail"}, {smsAlarms, smsAddress, "SMS"}};
    for (const auto& k : kinds) {
        // alarmAddresses throws on a switch that does not convert, which would stop the mail to
        // all recipients, so such a record is turned away here.
        const auto on = textfile::toSwitch(u[k.flag]);
        if (!on) {
            // arg() is applied to the literal before the name is put in front, so a percent sign
            // in the name is not taken for a placeholder.
            m_badFault = who + QStringLiteral("has %1 alarms \"%2\" instead of 1 or 0")
                                   .arg(QLatin1String(k.what), SmtpMail::plainText(u[k.flag]).left(20));
            return false;
        }
        // Checked even when the switch is off, as the address is kept and may be switched on
        // later.
        if (SmtpMail::plainText(u[k.address]) != u[k.address]) {
            m_badFault = who + QStringLiteral("has a control character in its %1 address").arg(QLatin1String(k.what));
            return false;
        }
        // An empty address is accepted as long as its switch is off; one made of spaces counts as
        // empty.
        if (*on && u[k.address].trimmed().isEmpty()) {
            m_badFault = who + QStringLiteral("has %1 alarms on without an %1 address").arg(QLatin1String(k.what));
            return false;
        }
    }
    m_badRecord = 0;
    m_badFault.clear();
    return true;
}

void emailCls::readEUsers() {
    // The old recipients go first, so a failed read cannot leave them mixed with new ones. Records
    // read before a fault do stay in their slots when this throws; readRecipientsForStart clears
    // them.
    for (auto& u : m_users) u.fill(QString());
    m_badRecord = 0;
    m_badFault.clear();
    // Only a plain file is read (a pipe in its place would hold the start-up), and only one of a
    // size that 30 recipients can fill.
    const QFileInfo info(usersPath());
    // A missing file passes this test and is reported as not found after readLines.
    if (info.exists() && (!info.isFile() || info.size() > kUsersFileLimit))
        throw KestovaError(failure::DeviceIO, QStringLiteral("Device I/O error"));
    const auto lines = textfile::readLines(usersPath());
    if (!lines) throw KestovaError(failure::FileNotFound, QStringLiteral("File not found"));
    int slot = 0;
    for (const QString& line : *lines) {
        if (line.isEmpty()) break;
        // With 30 slots, a 31st line arrives with slot at 30 and is reported as record 31. The
        // fault is stored before outOfRange throws.
        if (slot >= SlotCount) {
            m_badRecord = slot + 1;
            m_badFault = QStringLiteral("is one more than the %1 recipients a list holds").arg(SlotCount);
            outOfRange();
        }
        // Read into a local array, so a record that fails its checks does not reach m_users.
        std::array<QString, FieldCount> u;
        if (!readRecord(slot + 1, line, u)) throw KestovaError(failure::TypeMismatch, QStringLiteral("Type mismatch"));
        m_users[slot] = u;
        ++slot;
    }
}

QString emailCls::recipientsFailedText() {
    return QStringLiteral("The application has encountered and error while reading file \r\neUsers.cfg. The file is damaged or missing.\r\n"
                          "No alarm is sent by e-mail or SMS until the recipients are entered again.");
}

QString emailCls::recipientsDamagedText(int record, const QString& fault) {
    // Record 0 means the failure belongs to no single record, for example an oversized file, so
    // the general text is used.
    if (record <= 0) return recipientsFailedText();
    // The fault is inserted last, so placeholders inside it are left alone.
    return QStringLiteral("The application has encountered and error while reading file \r\neUsers.cfg. The file is damaged: record %1 %2.\r\n"
                          "No alarm is sent by e-mail or SMS until the recipients are entered again.")
        .arg(record)
        .arg(fault);
}

// All or nothing: after any fault the records already read are cleared too, so alarms do not go to
// just part of the list. A missing file shows no message and is told to the caller by the result
// alone.
emailCls::RecipientsRead emailCls::readRecipientsForStart() {
    const QFileInfo info(usersPath());
    // A name that is there but leads nowhere readable (a link to itself, say) counts as damaged.
    const bool there = info.exists() || info.isSymLink();
    try {
        readEUsers();
        return RecipientsRead::Read;
    } catch (const KestovaError&) {
        for (auto& u : m_users) u.fill(QString());
    }
    if (!there) return RecipientsRead::Missing;
    msg::box(recipientsDamagedText(m_badRecord, m_badFault), msg::OKOnly);
    return RecipientsRead::Damaged;
}

void emailCls::readSmtpInfo() {
    m_smtp.fill(QString());
    // One line: the hex of nonce, tag and the account's fields.
    const auto lines = textfile::readLines(smtpPath(), textfile::capFor(1, 2 * (28 + FieldCount * (textfile::nameChars + 1))));
    bool ok = lines.has_value();
    if (ok) {
        for (const QString& line : *lines) {
            if (line.isEmpty()) break;
            const QStringList f = svc().fileIo->decryptData(line).split(QLatin1Char(','));
            // A line that does not decipher to the expected fields ends up here: an empty text
            // splits into one field, fewer than FieldCount. The account then stays blank and the
            // message below is shown.
            if (f.size() < FieldCount) {
                ok = false;
                break;
            }
            for (int i = 0; i < FieldCount; ++i) m_smtp[i] = f[i];
        }
    }
    if (!ok)
        msg::box(QStringLiteral("The application has encountered and error while reading file \r\nesmtp.cfg. The file is damaged or missing."),
                 msg::OKOnly);
}
