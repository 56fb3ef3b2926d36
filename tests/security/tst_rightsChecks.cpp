// The three rights checks and the audit trail, driven through the real log-on window.
#include "SecurityFixture.h"

#include "security/frmLogin.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>

namespace {
// What the driver does in the log-on window of a case. With none the check must open no window at
// all; the other values name the credentials typed, or cancel.
enum class LogOn { none, good, wrongRight, higherRefused, cancel, threeFails };

// One row of the matrix below. security, reauth and audit are copied to Enable21Cfr, AuthUser and
// AuditOn before the check runs, and userAfter is compared with CurUserFullName, so it holds a
// full name and not a log-on id.
struct CheckCase {
    const char* name;
    bool security, reauth, audit;
    LogOn logOn;
    int startSlot;  // user logged on before the check
    bool granted;
    QStringList lines;  // "name|device|action" expected, in order
    const char* userAfter;
    const char* refusal;  // message expected, or nullptr
};

// GoogleTest finds this overload through the argument's namespace and prints the case name on a
// failure, where it would otherwise dump the bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

const QString action = QStringLiteral("Cleared all runtime system alarms.");
// Index of the right under test. SetUp gives it to administrators, so the operator and the
// supervisor are refused on it.
constexpr int right = 5;
// Slots in the user list, not levels: slot 1 holds the operator of level 1, but slot 0 holds the
// administrator of level 3 and slot 2 the supervisor of level 2.
constexpr int admin = 0, oper = 1, super = 2;

class RightsCheckTest : public SecurityTest, public ::testing::WithParamInterface<CheckCase> {
protected:
    void SetUp() override {
        SecurityTest::SetUp();
        putUser(admin, QStringLiteral("admin1"), QStringLiteral("Admin One"), 3, QStringLiteral("adminpw"));
        putUser(oper, QStringLiteral("oper01"), QStringLiteral("Oper One"), 1, QStringLiteral("operpw"));
        putUser(super, QStringLiteral("super1"), QStringLiteral("Super One"), 2, QStringLiteral("superpw"));
        sec().setAdminArray(right, true);  // only administrators may clear all alarms
    }
};

// Each case sets the options, logs a user on, runs one validateUser call and then compares the
// result, the window, the audit lines, the message boxes and the user left logged on.
TEST_P(RightsCheckTest, OutcomeAuditAndUserAfterwards) {
    const CheckCase& c = GetParam();
    sec().Enable21Cfr = c.security;
    sec().AuthUser = c.reauth;
    sec().AuditOn = c.audit;
    logOnAs(c.startSlot);
    // Name and level are taken before the check, because a re-authentication may put another user
    // in their place and a refusal has to bring both back.
    const QString before = sec().CurUserName;
    const int16_t levelBefore = sec().CurUserLevel;

    bool windowOpened = false;
    // The driver must be armed before validateUser is called: a modal window holds that call until
    // it is closed, so nothing after it could operate the window. The QPointer turns null if the
    // timer is destroyed earlier, which makes the later delete harmless.
    QPointer<QTimer> driver = onNextModal<frmLogin>([&](frmLogin& w) {
        windowOpened = true;
        // Types one pair of credentials and presses OK. Callers may repeat it on the same window,
        // as the threeFails case does.
        auto tryOnce = [&w](const char* id, const char* pw) {
            w.UserName->setText(QLatin1String(id));
            w.txtPassword->setText(QLatin1String(pw));
            w.cmdOK->click();
        };
        switch (c.logOn) {
        case LogOn::good: tryOnce("admin1", "adminpw"); break;
        case LogOn::wrongRight: tryOnce("oper01", "operpw"); break;
        case LogOn::higherRefused: tryOnce("super1", "superpw"); break;
        case LogOn::threeFails:
            // No user in the list has this id. The three tries are expected to leave two audit
            // lines, fail1 once and then fail2, not one line for each try.
            for (int i = 0; i < 3; ++i) tryOnce("intruder", "guess12");
            break;
        // This branch takes cancel and also none. A window that opens against expectation is thus
        // closed, and the case fails on windowOpened rather than blocking the run.
        default: w.cmdCancel->click(); break;
        }
    });
    const bool result = sec().validateUser(right, QStringLiteral("System"), action);
    // In a case without a window the driver may still be waiting. It has to go before the locals
    // its lambda refers to, and before a later window could set it off.
    delete driver;

    EXPECT_EQ(result, c.granted);
    EXPECT_EQ(windowOpened, c.logOn != LogOn::none);
    QStringList want;
    for (const QString& a : c.lines) {
        // "Admin One|System|Cleared all runtime system alarms." splits into user, device and
        // action. The texts must therefore contain no '|' of their own.
        const QStringList p = a.split(QLatin1Char('|'));
        want << auditLine(p[0], p[1], p[2]);
    }
    // The whole list is compared, so a line too many or in the wrong order fails as well. With the
    // audit option off the list must be empty.
    EXPECT_EQ(auditLines(), want);
    // A granted re-authentication changes the user: ReauthGrantedAudit starts with Super One and
    // ends with Admin One.
    EXPECT_EQ(sec().CurUserFullName, QLatin1String(c.userAfter));
    // A case without a refusal text may still have shown other boxes, so the else branch rules out
    // the access message alone.
    if (c.refusal) EXPECT_TRUE(boxTexts().contains(QLatin1String(c.refusal))) << boxTexts().join(QLatin1Char('\n')).toStdString();
    else EXPECT_FALSE(boxTexts().join(QLatin1Char('\n')).contains(QLatin1String("Access denied")));
    EXPECT_FALSE(sec().LoginCancel);  // a cancel is consumed by the check that saw it
    if (!c.granted) {
        // A refused check leaves the user who was logged on, at that user's own level.
        EXPECT_EQ(sec().CurUserName, before);
        // In ReauthHigherRefusedAudit an operator of level 1 is logged on and super1 of level 2 is
        // refused. The level must read 1 again; restoring the name alone would leave the operator
        // with level 2.
        EXPECT_EQ(sec().CurUserLevel, levelBefore);
    }
}

// The line names the user who tried, Oper One, and not the one who stays logged on. These strings
// are built from action and must stay below it, since objects of one source file are initialised
// in the order they are defined.
const QString den = QStringLiteral("Oper One|System|User access denied during ") + action;
// The user field holds the id as it was typed, because there is no full name to go with it.
const QString fail1 = QStringLiteral("intruder|System|Incorrect login and password.");
const QString fail2 = QStringLiteral("Kestova System|System|Login Failed during ") + action;
const QString adminLine = QStringLiteral("Admin One|System|") + action;

// A refusal of the user already logged on shows a box but leaves no audit line (RefusedAudit),
// while a refusal after re-authentication leaves one (ReauthRefusedAudit). A cancel leaves
// neither. The lambda at the end turns the name into the test name, so names must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Matrix, RightsCheckTest,
    ::testing::Values(
        // security off: everything passes, no window, no line, whatever the options say
        CheckCase{"OffPlain", false, false, false, LogOn::none, oper, true, {}, "Oper One", nullptr},
        CheckCase{"OffAudit", false, false, true, LogOn::none, oper, true, {}, "Oper One", nullptr},
        CheckCase{"OffReauth", false, true, false, LogOn::none, oper, true, {}, "Oper One", nullptr},
        CheckCase{"OffReauthAudit", false, true, true, LogOn::none, oper, true, {}, "Oper One", nullptr},
        // security on, the user already logged on decides
        CheckCase{"GrantedAudit", true, false, true, LogOn::none, admin, true, {adminLine}, "Admin One", nullptr},
        CheckCase{"GrantedNoAudit", true, false, false, LogOn::none, admin, true, {}, "Admin One", nullptr},
        CheckCase{"RefusedAudit", true, false, true, LogOn::none, oper, false, {}, "Oper One",
                  "Access denied to operator level security!"},
        CheckCase{"RefusedNoAudit", true, false, false, LogOn::none, oper, false, {}, "Oper One",
                  "Access denied to operator level security!"},
        // security on with re-authentication
        CheckCase{"ReauthGrantedAudit", true, true, true, LogOn::good, super, true, {adminLine}, "Admin One", nullptr},
        CheckCase{"ReauthGrantedNoAudit", true, true, false, LogOn::good, super, true, {}, "Admin One", nullptr},
        CheckCase{"ReauthRefusedAudit", true, true, true, LogOn::wrongRight, super, false, {den}, "Super One",
                  "Access denied to operator level security!"},
        CheckCase{"ReauthRefusedNoAudit", true, true, false, LogOn::wrongRight, super, false, {}, "Super One",
                  "Access denied to operator level security!"},
        // a user of a higher level who still lacks the right gives the operator nothing of it
        CheckCase{"ReauthHigherRefusedAudit", true, true, true, LogOn::higherRefused, oper, false,
                  {QStringLiteral("Super One|System|User access denied during ") + action}, "Oper One",
                  "Access denied to supervisor level security!"},
        CheckCase{"ReauthCancelAudit", true, true, true, LogOn::cancel, super, false, {}, "Super One", nullptr},
        CheckCase{"ReauthCancelNoAudit", true, true, false, LogOn::cancel, super, false, {}, "Super One", nullptr},
        CheckCase{"ReauthThreeFailsAudit", true, true, true, LogOn::threeFails, super, false, {fail1, fail2}, "Super One",
                  nullptr},
        CheckCase{"ReauthThreeFailsNoAudit", true, true, false, LogOn::threeFails, super, false, {}, "Super One", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

using ChecksTest = SecurityTest;

// CheckUserLevel shows a box when it refuses and CheckUserLevelSilent just returns false. Right 44
// is granted and 45 is not, and the audit option is on, so the empty trail at the end is due to
// the checks themselves.
TEST_F(ChecksTest, CheckUserLevelAndSilentNeverAudit) {
    putUser(0, QStringLiteral("admin1"), QStringLiteral("Admin One"), 3, QStringLiteral("adminpw"));
    logOnAs(0);
    sec().Enable21Cfr = true;
    sec().AuditOn = true;
    sec().setAdminArray(44, true);
    EXPECT_TRUE(sec().CheckUserLevel(44));
    EXPECT_TRUE(sec().CheckUserLevelSilent(44));
    EXPECT_FALSE(sec().CheckUserLevelSilent(45));
    // This has to stand before the next call, which is the one that brings up a box.
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(sec().CheckUserLevel(45));
    ASSERT_EQ(boxes.size(), 1);
    // The message names the level of the user who was refused, here 3, and not the level that
    // would be needed.
    EXPECT_EQ(boxes[0].text, QStringLiteral("Access denied to administrator level security!"));
    EXPECT_EQ(boxes[0].style, msg::Critical | msg::OKOnly);
    EXPECT_TRUE(auditLines().isEmpty());
}

// Levels run from 0 to 3 and 4 is the first one outside. Right 9 is given to all four, so the
// refusal can come from nothing but the level.
TEST_F(ChecksTest, LevelOutsideTheFourIsRefusedSilently) {
    sec().Enable21Cfr = true;
    for (int l = 0; l < 4; ++l) sec().setRight(l, 9, true);
    sec().CurUserLevel = 4;
    EXPECT_FALSE(sec().CheckUserLevel(9));
    EXPECT_FALSE(sec().validateUser(9, QStringLiteral("Dev"), QStringLiteral("x")));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ChecksTest, AuditFilesFollowTheClockAcrossMidnight) {
    sec().CurUserFullName = QStringLiteral("Ann");
    // The clock of the fixture is set one second before midnight and later one second after it.
    // Two seconds apart, the entries must land in two files, named by month, day and year without
    // leading zeros.
    now = QDateTime(QDate(2026, 12, 9), QTime(23, 59, 59));
    sec().writeAtrail(QStringLiteral("Dev, 1"), QStringLiteral("SP change, from 1 to 2"));
    // Each expected line is built while the clock still stands at the time of its own entry.
    const QString first = auditLine(QStringLiteral("Ann"), QStringLiteral("Dev 1"), QStringLiteral("SP change from 1 to 2"));  // commas would add fields
    now = QDateTime(QDate(2026, 12, 10), QTime(0, 0, 1));
    sec().sysWriteAtrail(QStringLiteral("System"), QStringLiteral("System Started"));
    // sysWriteAtrail signs with the system's name although Ann is set as the current user.
    const QString second = auditLine(QStringLiteral("Kestova System"), QStringLiteral("System"), QStringLiteral("System Started"));

    // Comparing the full content also shows that the second entry did not go into the first day's
    // file.
    EXPECT_EQ(textfile::readLines(projectPath(QStringLiteral("Audit/12-9-2026 Audit.atr"))), QStringList{first});
    EXPECT_EQ(textfile::readLines(projectPath(QStringLiteral("Audit/12-10-2026 Audit.atr"))), QStringList{second});
    QFile raw(projectPath(QStringLiteral("Audit/12-9-2026 Audit.atr")));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The file is read as raw bytes without text mode, so that the line ending is seen as it was
    // written.
    EXPECT_TRUE(raw.readAll().endsWith("\r\n"));
}

// What a CSV reader makes of the audit file: Python's csv module, one row per line.
TEST_F(ChecksTest, QuotesInNamesNeverJoinAuditFields) {
    // A quote at the start of a CSV field makes a reader take the commas and line ends after it
    // into that field until the next quote. The texts here carry such unpaired quotes, and the
    // writer is expected to drop them.
    sec().CurUserFullName = QStringLiteral("\"Climate");
    sec().writeAtrail(QStringLiteral("Oven \"3\""), QStringLiteral("SP changed to \"80\""));
    sec().sysWriteAtrail(QStringLiteral("\"System"), QStringLiteral("System Started"));
    sec().CurUserFullName = QStringLiteral("Ann Smith\"");
    sec().writeAtrail(QStringLiteral("System"), QStringLiteral("\"Log On"));
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import csv,json,sys\n"
                                                   "with open(sys.argv[1], newline='', encoding='latin-1') as f:\n"
                                                   "    print(json.dumps(list(csv.reader(f))))"),
              sec().auditPath()});
    // The result is also false when Python could not be started, so the test stops here instead of
    // parsing nothing.
    ASSERT_TRUE(py.waitForFinished(30000));
    const QJsonArray rows = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
    ASSERT_EQ(rows.size(), 3) << py.readAllStandardError().toStdString();
    // Just user, device and action of each row; the two fields before them are not compared.
    const QStringList expected[3] = {{QStringLiteral("Climate"), QStringLiteral("Oven 3"), QStringLiteral("SP changed to 80")},
                                     {QStringLiteral("Kestova System"), QStringLiteral("System"), QStringLiteral("System Started")},
                                     {QStringLiteral("Ann Smith"), QStringLiteral("System"), QStringLiteral("Log On")}};
    for (int r = 0; r < 3; ++r) {
        const QJsonArray row = rows[r].toArray();
        // A field swallowed by its neighbour would lower this count below five.
        ASSERT_EQ(row.size(), 5) << r;
        for (int f = 0; f < 3; ++f) EXPECT_EQ(row[f + 2].toString(), expected[r][f]) << r << " " << f;
    }
}

TEST_F(ChecksTest, MissingAuditFolderIsReportedAndTheActionGoesOn) {
    QDir(projectPath(QStringLiteral("Audit"))).removeRecursively();
    putUser(0, QStringLiteral("admin1"), QStringLiteral("Admin One"), 3, QStringLiteral("adminpw"));
    logOnAs(0);
    sec().Enable21Cfr = sec().AuditOn = true;
    sec().setAdminArray(5, true);
    // The check grants although its audit line could not be written: the failure is reported in a
    // box and does not stop the operator's action.
    EXPECT_TRUE(sec().validateUser(5, QStringLiteral("System"), action));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Error 76 = Path not found. Error writing to audit trail!\r\n"
                                            "Please contact factory with this error."));
    // The failed write must not create the folder anew.
    EXPECT_FALSE(QDir(projectPath(QStringLiteral("Audit"))).exists());
    // Emptied so that the next size check counts the box of sysWriteAtrail alone, which has its
    // own text.
    boxes.clear();
    sec().sysWriteAtrail(QStringLiteral("System"), QStringLiteral("System Started"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Error while system writing to audit trail!")));
}

TEST_F(ChecksTest, CancelledMenuLogOnDoesNotHideTheNextFailure) {
    putUser(0, QStringLiteral("super1"), QStringLiteral("Super One"), 2, QStringLiteral("superpw"));
    logOnAs(0);
    sec().Enable21Cfr = sec().AuthUser = sec().AuditOn = true;
    // A log-on from the Users menu, cancelled: the flag is left for its reader.
    {
        // The window is never run as a modal one here; clicking the button is enough to set
        // LoginCancel, and no check is there to consume it.
        frmLogin w(nullptr);
        w.cmdCancel->click();
    }
    ASSERT_TRUE(sec().LoginCancel);
    // The next re-authentication is closed by the frame's close box: a failure, not a cancel.
    QPointer<QTimer> d = onNextModal<frmLogin>([](frmLogin& w) { w.close(); });
    // A flag left over from the menu would make this failure look like a cancel, which writes no
    // audit line. The check must therefore clear the flag before it opens its own window.
    EXPECT_FALSE(sec().validateUser(5, QStringLiteral("System"), action));
    delete d;
    // A closed window is recorded under the logged-on user, Super One, unlike three failed tries,
    // which are recorded under the system's name.
    EXPECT_EQ(auditLines(), QStringList{auditLine(QStringLiteral("Super One"), QStringLiteral("System"),
                                                  QStringLiteral("Login Failed during ") + action)});
    EXPECT_EQ(sec().CurUserFullName, QStringLiteral("Super One"));
}
}  // namespace
