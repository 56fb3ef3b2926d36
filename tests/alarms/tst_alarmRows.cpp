/*
 * Follows alarms from the register words and live tag values to the grid row, log line, mail,
 * beep, relay and status text, then through acknowledge and clear. The tests set a word or a tag,
 * call tick for one scan, and compare what the fixture has collected in mails, boxes, beeps and
 * relay. A scan reports changes, so an alarm must be ended and scanned once before it can rise
 * again. Questions to the operator are answered from nextAnswer, which has to be set before the
 * call that asks.
 */
#include "alarms/AlarmFixture.h"

#include "security/securityCls.h"

#include <QTableWidget>

using namespace alarmfix;

// Device index 4, word 4, bit 0 is the alarm raised here. The same three numbers come back in
// columns 5 to 7, which tie the row to the bit it came from.
TEST_F(AlarmTest, ANewDeviceAlarmGivesARedRowALogLineAndTheMailBody) {
    device(4, 2, QStringLiteral("Press"));
    tagName(4, 0, QStringLiteral("Zone"));
    activeDevices({4});
    word(4, 4, 1);
    now = QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9));
    tick();
    ASSERT_EQ(window->Grid1->rowCount(), 1);
    EXPECT_EQ(window->Grid1->item(0, 0)->text(), QStringLiteral("Press"));
    EXPECT_EQ(window->Grid1->item(0, 3)->text(), QStringLiteral("Device Alarm"));
    EXPECT_EQ(window->Grid1->item(0, 4)->text(), QStringLiteral("NO"));
    EXPECT_EQ(window->Grid1->item(0, 5)->text(), QStringLiteral("4"));
    EXPECT_EQ(window->Grid1->item(0, 6)->text(), QStringLiteral("4"));
    EXPECT_EQ(window->Grid1->item(0, 7)->text(), QStringLiteral("0"));
    EXPECT_EQ(window->Grid1->item(0, 1)->foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(window->statusText(), QStringLiteral("Total number of system alarms is 1"));
    // The time text is taken from the row and then expected in the mail and the log line, so the
    // three must agree whatever the format is.
    const QString when = window->Grid1->item(0, 2)->text();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0], QStringLiteral("New alarm for device Press.\r\nDate and time of alarm is: ") + when +
                            QStringLiteral(".\r\nAlarm message: Zone - 530 Series Alarm 1 Active"));
    EXPECT_EQ(alfLines(), QStringList{QStringLiteral("Press,Zone - 530 Series Alarm 1 Active,") + when + QStringLiteral(",Device Alarm,New Alarm")});
}

TEST_F(AlarmTest, AFullWindowShowsNoNewRowButEveryAlarmIsLoggedAndMailedAndTheStatusSaysSo) {
    // Rows already there (system messages), then three device alarms, a software alarm and a
    // system message rise: each is logged, the device and software alarms are mailed, and only
    // the window's 400 rows bound what is shown.
    for (const int before : {0, 395, 399, 400, 550}) {
        SCOPED_TRACE(before);
        // All five passes fall on the same date and so share one log file; without removing it the
        // count of new alarms below would include the passes before.
        QFile::remove(dir->path() + QStringLiteral("/Alarm Logs/") + alfFileName(now.date()));
        mails.clear();
        nextAnswer = msg::Yes;
        window->clearAllAlarms();
        // This holds only because each pass ends its alarms before it is over: clearing all leaves
        // active rows standing.
        ASSERT_EQ(window->rows().count(), 0);
        for (int i = 0; i < before; ++i)
            window->writeUserAlarmToGrid(QStringLiteral("System"), QStringLiteral("m%1").arg(i), QStringLiteral("DataLogging"));
        device(0, 10, QStringLiteral("Limit"));
        activeDevices({0});
        services->alarm->softAlarms[7] = SoftAlarm{1, 30, SoftAlarmType::High, 50, 5, QStringLiteral("Too hot"), 0};
        services->comms->tag(tagcol::LiveValue, 30) = 0.0;
        for (int k = 0; k < 3; ++k) {
            // Each turn is one full rise and end, so three turns give three separate new alarms
            // from the same bit. Leaving the bit at 0 would give one alarm, however many scans
            // follow.
            word(0, 3, 0);  // active while the bit is 0
            tick();
            word(0, 3, 1);
            tick();
        }
        // 60 is above the limit of 50 and raises the software alarm; going back to 0 ends it, so
        // that the next pass can clear its row.
        services->comms->tag(tagcol::LiveValue, 30) = 60.0;
        tick();
        services->comms->tag(tagcol::LiveValue, 30) = 0.0;
        tick();
        window->writeUserAlarmToGrid(QStringLiteral("System"), QStringLiteral("Email Error: late"), QStringLiteral("Email"));

        // The five are three device alarms, one software alarm and one system message. With 399
        // rows before, 404 are raised, 400 shown and 4 not shown; with 395 the window is exactly
        // full and nothing is left out.
        const int raised = before + 5;
        const int shown = std::min(raised, AlarmRows::kMaxRows);
        EXPECT_EQ(window->rows().count(), shown);
        EXPECT_EQ(window->Grid1->rowCount(), shown);
        EXPECT_EQ(window->rows().notShown(), raised - shown);
        // Three device mails and one for the software alarm. The system messages, "Email Error:
        // late" among them, are logged but not mailed.
        EXPECT_EQ(mails.size(), 4);
        EXPECT_TRUE(mails[0].startsWith(QStringLiteral("New alarm for device Limit.\r\n")));
        EXPECT_TRUE(mails[3].startsWith(QStringLiteral("New system alarm.\r\n")));
        QStringList news;
        for (const QString& e : events())
            if (e.endsWith(QStringLiteral("|New Alarm"))) news << e.section(QLatin1Char('|'), 0, 0);
        ASSERT_EQ(news.size(), raised);
        // The first entries are the filler messages; the last five must come in the order they
        // were raised, whether or not they got a row.
        EXPECT_EQ(news.mid(before), (QStringList{QStringLiteral(" - Hi-Limit Alarm Active"), QStringLiteral(" - Hi-Limit Alarm Active"),
                                                 QStringLiteral(" - Hi-Limit Alarm Active"), QStringLiteral("Too hot- Soft Alarm"),
                                                 QStringLiteral("Email Error: late")}));
        const QString total = QStringLiteral("Total number of system alarms is %1").arg(shown);
        if (raised > AlarmRows::kMaxRows)
            EXPECT_EQ(window->statusText(), total + QStringLiteral(" - %1 newer alarm%2 not shown (the window holds 400 rows)")
                                                        .arg(raised - shown)
                                                        .arg(raised - shown == 1 ? "" : "s"));
        else
            EXPECT_EQ(window->statusText(), total);
    }
    // Clearing one row keeps the note: those alarms never got their row. Clearing all ends it.
    window->Grid1->setCurrentCell(0, 0);
    // The last pass left 400 rows with 155 alarms not shown. Row 0 is a system message, which can
    // be cleared at once, and that frees one row.
    window->clearAlarm();
    EXPECT_EQ(window->rows().count(), 399);
    EXPECT_TRUE(window->statusText().endsWith(QStringLiteral(" - 155 newer alarms not shown (the window holds 400 rows)")));
    word(0, 3, 0);
    // The new alarm takes the freed place at the end, index 399; the 155 earlier ones are not
    // brought in afterwards.
    tick();  // a row again
    EXPECT_EQ(window->rows().count(), 400);
    EXPECT_EQ(window->Grid1->item(399, 1)->text(), QStringLiteral(" - Hi-Limit Alarm Active"));
    // The alarm is ended first, since clearing all would otherwise keep its row and the total
    // could not reach 0.
    word(0, 3, 1);
    tick();
    window->clearAllAlarms();
    EXPECT_EQ(window->statusText(), QStringLiteral("Total number of system alarms is 0"));
}

// The beep, the relay command and the mail must not depend on a row being added. The word is never
// set before the first tick, so bit 0 reads 0, which is the active state for this alarm.
TEST_F(AlarmTest, AnAlarmThatFindsTheWindowFullStillBeepsAndSwitchesTheRelay) {
    for (int i = 0; i < 400; ++i) window->writeUserAlarmToGrid(QStringLiteral("System"), QStringLiteral("m%1").arg(i), QStringLiteral("DataLogging"));
    services->alarm->beepOnAlarm = true;
    services->aduCard->alarmEnabled = true;
    device(0, 10, QStringLiteral("Limit"));
    activeDevices({0});
    tick();
    EXPECT_EQ(window->rows().count(), 400);
    EXPECT_EQ(mails.size(), 1);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(relay, QStringList{QStringLiteral("SK0")});
    word(0, 3, 1);  // its end is logged as well
    tick();
    // The alarm has no row to find it by, so its end has to be detected from the scan's own state.
    EXPECT_EQ(events().last(), QStringLiteral(" - Hi-Limit Alarm Active|Out Of Alarm"));
}

TEST_F(AlarmTest, ClearOneRefusesAnActiveRowAndClearsAnEndedOne) {
    device(0, 10, QStringLiteral("Limit"));
    activeDevices({0});
    tick();  // bit 0 reads 0: active
    window->Grid1->setCurrentCell(0, 0);
    nextAnswer = msg::Yes;
    // An active row is refused before the question is asked: the only box is the refusal, although
    // Yes was ready as the answer.
    window->clearAlarm();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Alarm condition has not been acknowledged\r\nby operator or is still active!\r\nActive alarms at can not be cleared."));
    EXPECT_EQ(window->rows().count(), 1);
    // No tick follows, so clearAlarm has to look at the word itself. If it went by the last scan,
    // the row would still count as active and be refused.
    word(0, 3, 1);
    window->clearAlarm();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].text, QStringLiteral("Clear alarm  - Hi-Limit Alarm Active.\r\non device Limit.\r\nAre you sure?"));
    EXPECT_EQ(window->rows().count(), 0);
    EXPECT_EQ(events().last(), QStringLiteral(" - Hi-Limit Alarm Active|Cleared By Operator"));
    EXPECT_EQ(window->statusText(), QStringLiteral("Total number of system alarms is 0"));
    window->clearAlarm();
    EXPECT_EQ(boxes.last().text, QStringLiteral("There are no alarms to clear!"));
}

TEST_F(AlarmTest, ClearAllKeepsActiveRowsAndAlwaysWritesItsLine) {
    device(0, 0, QStringLiteral("Vx"));
    activeDevices({0});
    services->ctrlData->alarmNames[0][0] = QStringLiteral("A0");
    services->ctrlData->alarmNames[0][1] = QStringLiteral("A1");
    // 3 sets bits 0 and 1, so A0 and A1 rise in the same scan and take rows 0 and 1; the system
    // message becomes row 2.
    word(0, 141, 3);
    tick();
    window->writeUserAlarmToGrid(QStringLiteral("System"), QStringLiteral("disk"), QStringLiteral("DataLogging"));
    nextAnswer = msg::Yes;
    window->acknowledgeRow(2);  // acknowledged or not, a system message goes
    // Again without a tick: only bit 1 is left in the value 2, and clearing all must read that for
    // itself to tell A0 from A1.
    word(0, 141, 2);            // A0 ended, A1 still active
    window->clearAllAlarms();
    EXPECT_EQ(rowTexts(), QStringList{QStringLiteral("A1")});
    window->clearAllAlarms();  // nothing left to delete: the line is written all the same
    EXPECT_EQ(rowTexts(), QStringList{QStringLiteral("A1")});
    const QStringList lines = alfLines();
    ASSERT_GE(lines.size(), 2);
    for (const QString& l : lines.mid(lines.size() - 2)) {
        const QStringList f = l.split(QLatin1Char(','));
        // Field 2, the time, is left out of the comparison. Both calls write this one summary
        // line, the second although it deleted no row.
        EXPECT_EQ(f[0] + f[1] + f[3] + f[4], QStringLiteral("All DevicesAll AlarmsMultipleCleared By Operator"));
    }
}

TEST_F(AlarmTest, AcknowledgeColoursTheRowAndLogsTheTimeOfTheAction) {
    window->writeUserAlarmToGrid(QStringLiteral("System"), QStringLiteral("log stopped"), QStringLiteral("DataLogging"));
    // The row was raised at 10:00 and is acknowledged at 11:00, so the time in the log line shows
    // which of the two was used.
    now = now.addSecs(3600);
    nextAnswer = msg::No;
    window->acknowledgeRow(0);
    // Answering No leaves the row as it was and, as the line count at the end shows, writes
    // nothing to the log.
    EXPECT_FALSE(window->rows().rows()[0].acknowledged);
    nextAnswer = msg::Yes;
    window->acknowledgeRow(0);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Acknowledge alarm log stopped.\r\non device System.\r\nAre you sure?"));
    EXPECT_EQ(window->Grid1->item(0, 4)->text(), QStringLiteral("YES"));
    EXPECT_EQ(window->Grid1->item(0, 0)->foreground().color(), QColor(0, 0, 255));
    const QStringList f = alfLines().last().split(QLatin1Char(','));
    EXPECT_EQ(f[4], QStringLiteral("Alarm Acknowledged"));
    EXPECT_TRUE(f[2].contains(clockx::timeText(QTime(11, 0, 0)))) << f[2].toStdString();
    const int shown = boxes.size();
    window->acknowledgeRow(0);  // already acknowledged: nothing
    EXPECT_EQ(boxes.size(), shown);
    // One line for the new alarm and one for the acknowledge; the repeated call adds neither a
    // line nor a question.
    EXPECT_EQ(alfLines().size(), 2);
    EXPECT_TRUE(mails.isEmpty());  // system messages are never mailed
}

TEST_F(AlarmTest, ASoftwareAlarmRowIsASystemAlarm) {
    SoftAlarm& a = services->alarm->softAlarms[7];
    a = SoftAlarm{1, 30, SoftAlarmType::High, 50, 5, QStringLiteral("Too hot"), 0};
    services->comms->tag(tagcol::LiveValue, 30) = 60.0;
    // With no active device, the software alarm is the only possible source of the row.
    activeDevices({});
    tick();
    ASSERT_EQ(window->rows().count(), 1);
    const AlarmGridRow r = window->rows().rows()[0];
    EXPECT_EQ(r.device + r.text + r.type, QStringLiteral("SystemToo hot- Soft AlarmSystem Alarm"));
    // A software alarm has no device index, so its row carries 128 as the source and its place in
    // softAlarms, 7, as the register.
    EXPECT_EQ(r.source, 128);
    EXPECT_EQ(r.reg, 7);
    EXPECT_EQ(r.bit, 1);
    EXPECT_TRUE(mails[0].startsWith(QStringLiteral("New system alarm.\r\n")));
    EXPECT_EQ(alfLines()[0].section(QLatin1Char(','), 0, 1), QStringLiteral("System,Too hot- Soft Alarm"));
}

// Every action is set up so that it would succeed with rights: row 0 has ended, row 1 is a system
// message, and the beeper is latched. What stops them can then only be the missing rights.
TEST_F(AlarmTest, RefusedRightsChangeNothing) {
    services->security->Enable21Cfr = true;  // nobody logged on: no rights
    services->aduCard->alarmEnabled = true;
    services->alarm->beepUntilAckd = true;
    device(0, 0, QStringLiteral("Vx"));
    activeDevices({0});
    word(0, 141, 1);
    tick();
    word(0, 141, 0);
    window->writeUserAlarmToGrid(QStringLiteral("System"), QStringLiteral("m"), QStringLiteral("DataLogging"));
    const int lines = alfLines().size();
    // Drops what the rising alarm did to the relay, so that any entry found later would come from
    // a refused action.
    relay.clear();
    nextAnswer = msg::Yes;
    window->acknowledgeRow(0);
    window->Grid1->setCurrentCell(1, 0);
    window->clearAlarm();
    window->clearAllAlarms();
    window->silenceBeeper();
    EXPECT_FALSE(window->rows().rows()[0].acknowledged);
    EXPECT_EQ(window->rows().count(), 2);
    EXPECT_EQ(alfLines().size(), lines);
    EXPECT_TRUE(window->beepLatch());
    EXPECT_TRUE(relay.isEmpty());
    int denied = 0;
    for (const msg::Request& r : boxes) denied += r.text.startsWith(QStringLiteral("Access denied"));
    // One refusal each for acknowledge, clear one, clear all and silence.
    EXPECT_EQ(denied, 4);
}
