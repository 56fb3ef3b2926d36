/*
 * Checks the relay card's settings line, its two contacts and the window that edits them. The
 * parser and formatter are tested as plain functions. The other tests run on the AlarmTest
 * fixture, which records every relay command in order, so the expected lists prove both what was
 * sent and when. Alarms enter through chkAudibleStat() or a scan tick, the dialer contact is let
 * go by counting dialerTick() calls, and the main contact by silencing. SK plus a number closes a
 * relay and RK plus a number releases it.
 */
#include "alarms/AlarmFixture.h"
#include "alarms/frmRelayCard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

using namespace alarmfix;

namespace {
// The casts are needed because braces refuse to narrow an int to int16_t.
RelayCardSettings settingsOf(int a, int d, bool ae, bool de, int t) { return {int16_t(a), int16_t(d), ae, de, int16_t(t)}; }
// Compares field by field, so a field added to RelayCardSettings has to be added here too, or a
// difference in it would pass unnoticed.
bool same(const RelayCardSettings& x, const RelayCardSettings& y) {
    return x.alarmAssign == y.alarmAssign && x.dialerAssign == y.dialerAssign && x.alarmEnabled == y.alarmEnabled &&
           x.dialerEnabled == y.dialerEnabled && x.dialerResetTime == y.dialerResetTime;
}
}  // namespace

// Fields are stored as they convert, and reading stops at the first one that is missing or bad,
// leaving the rest as they were. From 1,1,False,True,99 the line "3,x,True,True,5" changes only
// the first field to 3. A later line overwrites an earlier one, an empty line ends the reading
// without an error, and a sixth field is ignored.
TEST(AduCfg, ReadingTakesLinesFieldByField) {
    const RelayCardSettings before = settingsOf(1, 1, false, true, 99);
    struct Case {
        QStringList lines;
        RelayCardSettings after;
        bool ok;
    } cases[] = {
        {{"2,5,True,False,180"}, settingsOf(2, 5, true, false, 180), true},
        {{"2,5,True,False,180", "3,4,False,True,20"}, settingsOf(3, 4, false, true, 20), true},
        {{"", "3,4,False,True,20"}, before, true},
        {{"3,4,True"}, settingsOf(3, 4, true, true, 99), false},
        {{"3,x,True,True,5"}, settingsOf(3, 1, false, true, 99), false},
        {{"7,6,True,True,30,extra"}, settingsOf(7, 6, true, true, 30), true},
        {{}, before, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.join(QLatin1Char('|')).toStdString());
        const AduCfgParse p = parseAduCfg(c.lines, before);
        EXPECT_TRUE(same(p.settings, c.after));
        EXPECT_EQ(p.ok, c.ok);
    }
    EXPECT_EQ(formatAduCfg(settingsOf(2, 5, true, false, 180)), QStringLiteral("2,5,True,False,180"));
}

// The alarm at tick 5 closes the main relay again but neither repeats SK5 nor restarts the count,
// so the pulse still ends on tick 10 of the first alarm.
TEST_F(AlarmTest, DialerPulseEndsTenTicksAfterItsStart) {
    AduCardCls& card = *services->aduCard;
    card.setSettings(settingsOf(2, 5, true, true, 10));
    window->scan().chkAudibleStat();
    EXPECT_EQ(relay, (QStringList{QStringLiteral("SK2"), QStringLiteral("SK5")}));
    EXPECT_TRUE(card.dialerResetTimer.isActive());
    for (int t = 1; t <= 9; ++t) {
        card.dialerTick();
        if (t == 5) window->scan().chkAudibleStat();  // a second alarm during the pulse
    }
    EXPECT_EQ(relay, (QStringList{QStringLiteral("SK2"), QStringLiteral("SK5"), QStringLiteral("SK2")}));
    card.dialerTick();
    EXPECT_EQ(relay.last(), QStringLiteral("RK5"));
    EXPECT_FALSE(card.dialerResetTimer.isActive());
    EXPECT_EQ(card.secsElapsed, 0);
    nextAnswer = 0;
    window->silenceBeeper();
    EXPECT_EQ(relay.last(), QStringLiteral("RK2"));
}

// While the dialer is disabled its ticks are not counted, so the count stays at 2 through twenty
// of them. Lowering the time to 1 puts it below that count, so the end of the pulse must not
// depend on the two being exactly equal.
TEST_F(AlarmTest, DialerPulseStandsStillWhileOffAndEndsWhenTheTimeIsLowered) {
    AduCardCls& card = *services->aduCard;
    card.setSettings(settingsOf(0, 4, false, true, 10));
    window->scan().chkAudibleStat();
    EXPECT_EQ(relay, QStringList{QStringLiteral("SK4")});  // the dialer pulses without the main contact
    card.dialerTick();
    card.dialerTick();
    card.dialerEnabled = false;
    for (int i = 0; i < 20; ++i) card.dialerTick();
    EXPECT_EQ(card.secsElapsed, 2);
    EXPECT_EQ(relay.size(), 1);
    card.dialerEnabled = true;
    card.dialerResetTime = 1;  // lowered below the count
    card.dialerTick();
    EXPECT_EQ(relay.last(), QStringLiteral("RK4"));
    EXPECT_FALSE(card.dialerResetTimer.isActive());
    card.dialerResetTime = 0;  // from an edited file: ends at the first tick
    window->scan().chkAudibleStat();
    card.dialerTick();
    EXPECT_FALSE(card.dialerResetTimer.isActive());
}

// The latch is set by beepUntilAckd alone, without any enabled contact. Silencing must then clear
// it without sending a release for a relay that was not closed.
TEST_F(AlarmTest, SilenceWithTheContactOffClearsOnlyTheLatch) {
    services->alarm->beepUntilAckd = true;
    window->scan().chkAudibleStat();
    EXPECT_TRUE(window->beepLatch());
    window->silenceBeeper();
    EXPECT_FALSE(window->beepLatch());
    EXPECT_TRUE(relay.isEmpty());
}

// The first tick beeps once for each of the three set bits and the latch adds no fourth beep.
// After that the latch gives one beep per tick, however many alarms are listed: 3, then 5 after
// two more ticks.
TEST_F(AlarmTest, BeepOnceAtOnceThenEveryTickUntilSilenced) {
    services->alarm->beepOnAlarm = services->alarm->beepUntilAckd = true;
    services->aduCard->setSettings(settingsOf(1, 6, true, true, 30));
    device(0, 0, QStringLiteral("Vx"));
    activeDevices({0});
    word(0, 141, 0x0007);  // three new alarms in one tick
    tick();
    EXPECT_EQ(beeps, 3);
    // The dialer closes once, right after the first alarm's main contact, while the main contact
    // is commanded for each alarm.
    EXPECT_EQ(relay, (QStringList{QStringLiteral("SK1"), QStringLiteral("SK6"), QStringLiteral("SK1"), QStringLiteral("SK1")}));
    tick();
    tick();
    EXPECT_EQ(beeps, 5);
    nextAnswer = msg::Yes;
    window->acknowledgeRow(0);  // acknowledging does not silence
    tick();
    EXPECT_EQ(beeps, 6);
    window->toolbarClick(6);
    tick();
    EXPECT_EQ(beeps, 6);
    EXPECT_EQ(relay.last(), QStringLiteral("RK1"));
}

TEST_F(AlarmTest, BothContactsOffAndNoBeepOptionsChangeNothingOutside) {
    device(0, 10, QStringLiteral("L"));
    activeDevices({0});
    tick();
    tick();
    EXPECT_EQ(window->rows().count(), 1);
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(relay.isEmpty());
}

// Relay 9 has no entry in the list, so the window falls back to index 0, and saving writes that 0
// to the file and to the card in place of the 9.
TEST_F(AlarmTest, RelayWindowShowsAndSavesTheSettings) {
    services->aduCard->setSettings(settingsOf(9, 3, true, false, 45));
    frmRelayCard w;
    EXPECT_EQ(w.statusLab->text(), QStringLiteral("Status: Relay Card Is Not Connected."));
    EXPECT_EQ(w.mRelayAssignCombo->currentIndex(), 0);  // 9 is no relay of the card
    EXPECT_EQ(w.aRelayAssignCombo->currentIndex(), 3);
    EXPECT_TRUE(w.almEnbChk->isChecked());
    EXPECT_EQ(w.resetTime->value(), 45);
    QDir().mkpath(projectPath(QStringLiteral("Defaults")));
    w.adEnbChk->setChecked(true);
    w.resetTime->setValue(120);
    w.show();
    w.save();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    QFile f(projectPath(QStringLiteral("Defaults/adu.cfg")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("0,3,True,True,120\r\n"));
    EXPECT_EQ(services->aduCard->alarmAssign, 0);
}

TEST_F(AlarmTest, AFailedSaveIsReportedAndTheRelayWindowStaysOpen) {
    // A plain file named Defaults takes the folder's place, so adu.cfg cannot be created below it.
    writeProjectFile(QStringLiteral("Defaults"), "not a folder");
    frmRelayCard w;
    w.show();
    w.save();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Error 75 = ")));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Error writing alarm card settings to file! Please Contact\r\nfactory with this error.")));
    EXPECT_TRUE(w.isVisible());
    EXPECT_NE(w.result(), QDialog::Accepted);
}

// The line breaks off after three fields. The values read before the break stay in force, although
// the damage is reported.
TEST_F(AlarmTest, ReadingADamagedAduFileSaysSoOnce) {
    writeProjectFile(QStringLiteral("Defaults/adu.cfg"), "3,4,True\r\n");
    services->aduCard->readAlmCardSettings();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("The application has encountered and error while reading file \r\nadu.cfg. The file is damaged or missing."));
    EXPECT_EQ(services->aduCard->alarmAssign, 3);
    EXPECT_TRUE(services->aduCard->alarmEnabled);
}
