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
    const Failure f = QFileInfo(QFileInfo(path).path()).isDir() ? Failure{failure::DeviceIO, QStringLiteral("Device I/O error")}
                                                                 : Failure{failure::PathNotFound, QStringLiteral("Path not found")};
    msg::box(QStringLiteral("Error %1 = %2. %3! Please Contact\r\nfactory with this error.").arg(f.number).arg(f.description, what),
             msg::Critical | msg::OKOnly);
}
}  // namespace

emailCls::emailCls() = default;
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

SmtpMail& emailCls::Smtp1() {
    if (!m_smtp1) {
        m_smtp1 = new SmtpMail(this);
        connect(m_smtp1, &SmtpMail::stateChanged, this, &emailCls::onSmtp1State);
        connect(m_smtp1, &SmtpMail::errorOccurred, this, [this](int, const QString& text) { onSmtp1Error(text); });
    }
    return *m_smtp1;
}

QString emailCls::alarmAddresses() const {
    QStringList list;
    for (const auto& u : m_users) {
        if (u[fullName].isEmpty()) break;
        if (flagSet(u[emailAlarms])) list << u[emailAddress];
        if (flagSet(u[smsAlarms])) list << u[smsAddress];
    }
    return list.join(QLatin1Char(','));
}

void emailCls::emailSMSAlarms(const QString& almString) {
    const QString list = alarmAddresses();
    if (list.isEmpty()) return;
    if (waitingCount() >= WaitingLimit) {
        // A flood: the oldest alarms keep their place, the operator learns once that mail is behind.
        if (!m_lossReported) {
            m_lossReported = true;
            reportRow(errorRowText(QStringLiteral("%1 alarm messages waiting - newer alarms are not mailed").arg(WaitingLimit)),
                      "emailSMSAlarms");
        }
        return;
    }
    m_waiting.push_back({list, almString});
    if (!emailSending) openNext();
}

bool emailCls::takeNext() {
    if (m_waiting.empty()) {
        m_lossReported = false;  // mail has caught up: a later flood is reported again
        return false;
    }
    eAddList = m_waiting.front().addresses;
    eAlmMess = m_waiting.front().text;
    m_waiting.pop_front();
    return true;
}

void emailCls::openNext() {
    if (!takeNext()) return;
    Smtp1().open(m_smtp[smtpServer], m_smtp[loginName], m_smtp[password]);
    emailSending = true;
}

void emailCls::sendCurrent() {
    SmtpMail& m = Smtp1();
    m.message = {m_smtp[returnAddress], eAddList, m_smtp[subject], eAlmMess};
    m.send();
}

void emailCls::onSmtp1State(int newState, int status) {
    if (status != 0) return;
    switch (newState) {
        case SmtpMail::Ready:
            sendCurrent();
            break;
        case SmtpMail::Sent:
            // The next alarm goes out on the connection that is already logged in.
            if (takeNext())
                sendCurrent();
            else
                Smtp1().close();
            break;
        case SmtpMail::Closed:
            emailSending = false;
            openNext();  // an alarm that came in while the connection was closing
            break;
        default:
            break;
    }
}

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

void emailCls::onSmtp1Error(const QString& errorText) {
    Smtp1().close();
    emailSending = false;
    reportRow(errorRowText(errorText), "onSmtp1Error");
    // The failed alarm is not tried again; the next waiting one gets a connection of its own.
    openNext();
}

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
        if (u[fullName].isEmpty()) continue;
        QStringList fields(u.begin(), u.end());
        out << svc().fileIo->encryptData(fields.join(QLatin1Char(',')));
    }
    if (textfile::writePrivateLines(usersPath(), out)) return true;
    writeFailed(usersPath(), QStringLiteral("Error writing email users to file"));
    return false;
}

bool emailCls::writeSmtpInfo() {
    const QStringList fields(m_smtp.begin(), m_smtp.end());
    if (textfile::writePrivateLines(smtpPath(), {svc().fileIo->encryptData(fields.join(QLatin1Char(',')))})) return true;
    writeFailed(smtpPath(), QStringLiteral("Error writing SMTP options to file"));
    return false;
}

void emailCls::readEUsers() {
    for (auto& u : m_users) u.fill(QString());
    // Only a plain file is read (a pipe in its place would hold the start-up), and only one of a
    // size that 30 recipients can fill.
    const QFileInfo info(usersPath());
    if (info.exists() && (!info.isFile() || info.size() > kUsersFileLimit))
        throw KestovaError(failure::DeviceIO, QStringLiteral("Device I/O error"));
    const auto lines = textfile::readLines(usersPath());
    if (!lines) throw KestovaError(failure::FileNotFound, QStringLiteral("File not found"));
    int slot = 0;
    for (const QString& line : *lines) {
        if (line.isEmpty()) break;
        if (slot >= SlotCount) outOfRange();
        const QStringList f = svc().fileIo->decryptData(line).split(QLatin1Char(','));
        if (f.size() < FieldCount) outOfRange();
        for (int i = 0; i < FieldCount; ++i) m_users[slot][i] = f[i];
        ++slot;
    }
}

QString emailCls::recipientsFailedText() {
    return QStringLiteral("The application has encountered and error while reading file \r\neUsers.cfg. The file is damaged or missing.\r\n"
                          "No alarm is sent by e-mail or SMS until the recipients are entered again.");
}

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
    msg::box(recipientsFailedText(), msg::OKOnly);
    return there ? RecipientsRead::Damaged : RecipientsRead::Missing;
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
