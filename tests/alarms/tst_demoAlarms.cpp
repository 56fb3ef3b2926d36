// The demo project in the real station process against the simulator raising one alarm per
// family: the alarm scan finds them and logs them after start-up.
#include "support/ControllerSim.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

// The station runs as a separate process with its own project folder, so the test can see it only
// through the log files it writes. The order matters: the simulator must be ready before its port
// goes into the configuration, and both settings files must be finished before the station starts
// and reads them.
TEST(DemoAlarms, TheDemoShowsTheSimulatorsControllerAlarms) {
    ControllerSim sim(QStringLiteral("1:0,2:2,3:8,4:18,5:14"), {QStringLiteral("--preset"), QStringLiteral("--alarms")});
    ASSERT_TRUE(sim.ready());
    QTemporaryDir project, runtime;
    copyTree(demoFolder(), project.path());
    QFile ini(project.filePath(QStringLiteral("Modserv.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    QByteArray text = ini.readAll();
    ini.close();
    // The port name differs from run to run, so the fixed path in the copied ini is swapped for
    // the simulator's. The demo folder itself stays as it was.
    text.replace("/tmp/kestova-sim/ttyStation", sim.stationPort().toLatin1());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(text);
    ini.close();
    QFile almSettings(project.filePath(QStringLiteral("Defaults/commAlmSettings.cfg")));
    ASSERT_TRUE(almSettings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    almSettings.write("300,True,False,False,False\r\n");  // alarm logging on
    almSettings.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Runtime and configuration folders point into a temporary directory, which keeps this run
    // apart from the settings of the user who starts the tests.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("KESTOVA_MSGBOX_LOG"), project.filePath(QStringLiteral("boxes.log")));
    env.insert(QStringLiteral("KESTOVA_MODSERV_INI"), ini.fileName());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), env.contains(QStringLiteral("DISPLAY")) ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
    QProcess station;
    station.setProcessEnvironment(env);
    station.setWorkingDirectory(project.path());
    station.start(QStringLiteral(KESTOVA_BINARY), QStringList{});
    ASSERT_TRUE(station.waitForStarted(10000));

    // Reads the logs from disk again on each call. Trimming removes the CR, and the empty piece
    // after the last newline is not counted as an entry.
    const auto alarmLines = [&] {
        QStringList out;
        for (const QFileInfo& f : QDir(project.filePath(QStringLiteral("Alarm Logs"))).entryInfoList({QStringLiteral("*.alf")})) {
            QFile file(f.filePath());
            if (file.open(QIODevice::ReadOnly))
                for (const QByteArray& l : file.readAll().split('\n'))
                    if (!l.trimmed().isEmpty()) out << QString::fromLatin1(l.trimmed());
        }
        return out;
    };
    // Also true when the station ends early, so a crash does not cost the full 30 seconds; the
    // comparison below then fails on the missing lines.
    const bool seen = QTest::qWaitFor([&] { return alarmLines().size() >= 4 || station.state() != QProcess::Running; }, 30000);
    station.kill();
    station.waitForFinished(5000);
    ASSERT_TRUE(seen);
    QStringList got;
    // Keeps fields 0, 1, 3 and 4, so "a,b,c,d,e" becomes "a,b|d,e". Sorting makes the comparison
    // independent of the order in which the alarms were logged.
    for (const QString& l : alarmLines()) got << l.section(QLatin1Char(','), 0, 1) + QLatin1Char('|') + l.section(QLatin1Char(','), 3, 4);
    got.sort();
    EXPECT_EQ(got, (QStringList{QStringLiteral("Chamber A,Alarm 1|Device Alarm,New Alarm"),
                                QStringLiteral("Climate 2,Loop1 PV - T Series Alarm 1 Active|Device Alarm,New Alarm"),
                                QStringLiteral("Oven 1,Loop1 PV - 530 Series Alarm 1 Active|Device Alarm,New Alarm"),
                                QStringLiteral("Stability 3,Alarm 1|Device Alarm,New Alarm")}));
}
