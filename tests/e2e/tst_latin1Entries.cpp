// Every entry of the station whose text goes into a project file read as Latin-1 (user names,
// device and tag names, e-mail settings, alarm and operator messages, batch and lot numbers)
// refuses a character outside Latin-1 where it is typed, with a note beside the box, and takes
// the Western European ones.
#include "support/MainWindowFixture.h"
#include "support/TypeText.h"

#include "alarms/frmEmailSettings.h"
#include "alarms/frmUserAlms.h"
#include "astrel/frmSchedStart.h"
#include "comms/frmControlSetup.h"
#include "logging/frmDeviceLogSetup.h"
#include "logging/frmLoggingSetup.h"
#include "logging/frmOpMessage.h"
#include "logging/loggingCls.h"
#include "platform/widgets/Latin1Guard.h"
#include "security/frmLogin.h"
#include "security/frmPasswords.h"

#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>

#include <functional>

class Latin1EntriesTest : public MainWindowTest {
protected:
    struct Entry {
        const char* what;
        std::function<QLineEdit*()> open;  // the box, in a window this test owns
    };
    template <class W>
    W* keep(W* w) {
        windows.emplace_back(w);
        w->show();
        return w;
    }
    void TearDown() override {
        for (auto& w : windows) delete w.data();
        services->logging->deviceLogActive[kSystemLogSlot] = false;
        MainWindowTest::TearDown();
    }
    std::vector<QPointer<QWidget>> windows;
};

TEST_F(Latin1EntriesTest, ACharacterOutsideLatin1IsRefusedWithANoteAndWesternOnesAreTaken) {
    const Entry entries[] = {
        {"user ID", [&] { return keep(new frmPasswords(main))->userIDTxt; }},
        {"user's full name", [&] { return keep(new frmPasswords(main))->nameTxt; }},
        {"log-on name", [&] { return keep(new frmLogin(main))->UserName; }},
        {"e-mail recipient", [&] { return keep(new frmEmailSettings(main))->eNameTxt; }},
        {"e-mail address", [&] { return keep(new frmEmailSettings(main))->eAddTxt; }},
        {"SMS address", [&] { return keep(new frmEmailSettings(main))->smsAddTxt; }},
        {"mail subject", [&] { return keep(new frmEmailSettings(main))->eSubjectTxt; }},
        {"mail server", [&] { return keep(new frmEmailSettings(main))->eSmtpTxt; }},
        {"software alarm message", [&] { return keep(new frmUserAlms)->almMessTxt; }},
        {"device log operator message", [&] { return keep(new frmDeviceLogSetup(nullptr))->opMessToFileTxt; }},
        {"system log batch number", [&] { return keep(new frmLoggingSetup(nullptr))->batchNum; }},
        {"system log lot number", [&] { return keep(new frmLoggingSetup(nullptr))->lotNum; }},
        {"schedule batch number", [&] { return keep(new frmSchedStart(main, {}, {}))->batchTxt; }},
        {"schedule lot number", [&] { return keep(new frmSchedStart(main, {}, {}))->TruckTxt; }},
        {"tag name in Device Setup", [&] {
             auto* dlg = keep(new frmControlSetup(main));
             dlg->cdata->setCurrentCell(0, 3);
             return dlg->cdata->viewport()->findChild<QLineEdit*>();
         }},
        {"system operator message", [&] {
             services->logging->deviceLogActive[kSystemLogSlot] = true;  // written only while the system log runs
             return keep(frmOpMessage::open(main->childArea()))->operatorMessageToFile;
         }},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.what);
        QLineEdit* box = e.open();
        ASSERT_NE(box, nullptr);
        box->setFocus();
        box->clear();
        typeText(box, QStringLiteral("AΩB"));
        EXPECT_EQ(box->text(), QStringLiteral("AB"));
        EXPECT_TRUE(QTest::qWaitFor([] { return latin1::shownNote() == latin1::refusalText(QStringLiteral("Ω")); }, 2000))
            << latin1::shownNote().toStdString();
        typeText(box, QStringLiteral("é°"));
        EXPECT_EQ(box->text(), QStringLiteral("ABé°"));
        box->clear();
        box->insert(QStringLiteral("pasted 😀 text"));  // a paste is refused whole
        EXPECT_EQ(box->text(), QString());
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
}
