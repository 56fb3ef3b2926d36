// A serial port that is missing, can not be opened, or goes away while the station polls: each
// failure costs what a silent node costs (the port is tried at most once a second), the error
// window gets a row on every third failure of a list position, and polling comes back by itself
// when the port does.
#include "PollingFixture.h"

#include "core/errorCls.h"

#include <QDir>
#include <QElapsedTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
enum class Gone { Missing, Folder, PlainFile, NoRight, Fifo, NotATerminal, KilledMidRun, StoppedMidRun };

struct PortCase {
    const char* name;
    Gone how;
};
void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }

constexpr int kTickMs = 300;
constexpr int kDeadMs = 7000;

class LostPort : public PollingTest, public ::testing::WithParamInterface<PortCase> {
protected:
    // What stands at the port's path instead of the line.
    void putInPlace(Gone how, const QString& port) {
        QFile f(port);
        switch (how) {
            case Gone::Folder: ASSERT_TRUE(QDir().mkdir(port)); break;
            case Gone::PlainFile:
            case Gone::NoRight:
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("\x01\x03\x02\x00\x00");
                f.close();
                if (how == Gone::NoRight) {
                    ASSERT_EQ(::chmod(QFile::encodeName(port).constData(), 0), 0);
                    // Rights do not hold back root: a read-only kernel attribute refuses it too.
                    if (::access(QFile::encodeName(port).constData(), R_OK | W_OK) == 0) {
                        ASSERT_TRUE(QFile::remove(port));
                        ASSERT_TRUE(QFile::link(QStringLiteral("/sys/devices/system/cpu/online"), port));
                    }
                    const int fd = ::open(QFile::encodeName(port).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
                    ASSERT_LT(fd, 0) << "the port opens";
                    ASSERT_EQ(errno, EACCES);
                }
                break;
            case Gone::Fifo: ASSERT_EQ(::mkfifo(QFile::encodeName(port).constData(), 0600), 0); break;
            case Gone::NotATerminal: ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), port)); break;
            default: break;
        }
    }
    void takeAway(const QString& port) {
        if (QFileInfo(port).isDir() && !QFileInfo(port).isSymLink()) {
            QDir().rmdir(port);
        } else {
            QFile::remove(port);
        }
    }
};
}  // namespace

TEST_P(LostPort, FailsAtMostOnceASecondReportsEveryThirdFailureAndComesBack) {
    const Gone how = GetParam().how;
    const bool midRun = how == Gone::KilledMidRun || how == Gone::StoppedMidRun;
    switchOn(QStringLiteral("1:2,2:2"));
    sim = std::make_unique<ControllerSim>(QStringLiteral("1:2,2:2"), QStringList{}, true);
    const QString port = sim->stationPort();
    if (midRun) {
        ASSERT_TRUE(sim->start());
    } else {
        putInPlace(how, port);
    }
    attach(sim->settings());
    // The communication alarm's beep is asked for with each row, as for a silent node.
    int beepsAsked = 0;
    services->error->setCommErrorBeep([&beepsAsked] { return ++beepsAsked < 0; });
    timer.setInterval(kTickMs);
    timer.start();

    if (midRun) {
        ASSERT_TRUE(waitFor([&] { return decodedCount(0) >= 3 && decodedCount(1) >= 3; }));
        if (how == Gone::KilledMidRun) {
            ASSERT_TRUE(sim->killLine());
        } else {
            sim->stop();
        }
    }
    QElapsedTimer dead;
    dead.start();
    const int rowsBefore = logger->errorGrid->rowCount();
    const int beepsBefore = beepsAsked;
    const qsizetype failedBefore = failedNodes.size();
    QTest::qWait(kDeadMs);
    const QList<int> deadFailures = failedNodes.mid(failedBefore);
    const QStringList rows = loggerRows().mid(rowsBefore);

    const qsizetype total = deadFailures.size();
    // Tried on and on, but no more than once a second (the failure of the read on the wire when
    // the line went, and a first try at once, aside).
    EXPECT_GE(total, 3);
    EXPECT_LE(total, dead.elapsed() / 1000 + 3);
    // A row on every third failure of a list position, naming its node.
    for (const int node : {1, 2}) {
        const int named = int(rows.filter(QStringLiteral("Control Address# %1,").arg(node)).size());
        EXPECT_EQ(named, deadFailures.count(node) / 3) << "node " << node;
    }
    EXPECT_EQ(beepsAsked - beepsBefore, rows.size());
    for (const QString& row : rows) EXPECT_TRUE(row.endsWith(QStringLiteral(", Unspecified error. Check that Com1 exists."))) << qPrintable(row);

    // The port comes back: polling resumes by itself.
    if (!midRun) {
        takeAway(port);
    }
    ASSERT_TRUE(sim->start());
    const int read0 = decodedCount(0), read1 = decodedCount(1);
    EXPECT_TRUE(waitFor([&] { return decodedCount(0) >= read0 + 3 && decodedCount(1) >= read1 + 3; }, 10000));
    timer.stop();
    settled();
}

INSTANTIATE_TEST_SUITE_P(Ports, LostPort,
                         ::testing::Values(PortCase{"missing", Gone::Missing}, PortCase{"folder", Gone::Folder},
                                           PortCase{"plainFile", Gone::PlainFile}, PortCase{"fileWithoutRights", Gone::NoRight},
                                           PortCase{"fifo", Gone::Fifo}, PortCase{"notATerminal", Gone::NotATerminal},
                                           PortCase{"socatKilledMidRun", Gone::KilledMidRun},
                                           PortCase{"simulatorStoppedMidRun", Gone::StoppedMidRun}),
                         [](const ::testing::TestParamInfo<PortCase>& i) { return std::string(i.param.name); });

// A station left for weeks with a dead device: the error window keeps the newest rows only.
TEST_F(PollingTest, TheErrorWindowKeepsTheNewestTenThousandRows) {
    frmLogger window;
    services->logger = &window;
    for (int i = 0; i < 10003; ++i) services->error->writeErrorToLogger(modbuscode::NoResponse, i % 100 + 1);
    ASSERT_EQ(window.errorGrid->rowCount(), 10000);
    EXPECT_EQ(window.errorGrid->item(0, 1)->text(), QStringLiteral("Control Address# 4, Device did not respond in 1 sec."));
    EXPECT_EQ(window.errorGrid->item(9999, 1)->text(), QStringLiteral("Control Address# 3, Device did not respond in 1 sec."));
    services->logger = nullptr;
}
