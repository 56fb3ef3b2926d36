#include "ConfigFixture.h"

#include "configurator/ModservFile.h"

namespace {
const QString kDamaged = QStringLiteral("Configurator has encountered and error while reading file\r\nModserv.ini. The file is damaged or missing.");

// The demo's driver settings with another port line and as many lines as asked.
QByteArray modserv(const QByteArray& portLine, int lines = 24) {
    QList<QByteArray> l = fileBytes(QStringLiteral(KESTOVA_SOURCE_DIR "/demo/Modserv.ini")).split('\n');
    l.removeLast();
    l[5] = portLine + "\r";
    return l.mid(0, lines).join('\n') + '\n';
}
}  // namespace

TEST_F(ConfigTest, DriverPortLineTable) {
    copyDemo();
    const struct {
        QByteArray file;
        bool missing;
        int lines;
        int entry;       // selected entry, -1 none
        bool damaged;
        QByteArray savedPortLine;
        bool kept;  // a Save without a port chosen leaves the file exactly as it was (or missing)
    } cases[] = {
        {"COM:=0", false, 24, 0, false, "COM:=0", false},
        {"COM:=23", false, 24, 23, false, "COM:=23", false},
        {"COM:=24", false, 24, -1, true, "COM:=24", true},
        {"COM:=123", false, 24, 12, false, "COM:=12", false},
        {"COM:=05", false, 24, 5, false, "COM:=5", false},
        {"COM:=-1", false, 24, -1, false, "COM:=-1", false},
        {"COM:=x", false, 24, -1, true, "COM:=x", true},
        {"COM:=", false, 24, -1, true, "COM:=", true},
        {"PORT:=/dev/ttyUSB0", false, 24, -1, true, "PORT:=/dev/ttyUSB0", true},
        {"COM:=3", false, 23, -1, true, "COM:=3", false},
        {"COM:=x", false, 3, -1, true, "", true},
        {"", true, 0, -1, true, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString() + " lines " + std::to_string(c.lines));
        QFile::remove(modservPath());
        if (!c.missing) writeBytes(modservPath(), modserv(c.file, c.lines));
        boxes.clear();
        open();
        EXPECT_EQ(config->commIndex(), c.entry);
        EXPECT_EQ(boxes.size(), c.damaged ? 1 : 0);
        if (c.damaged && !boxes.isEmpty()) {
            // The environment puts the file elsewhere: the message names the path read.
            EXPECT_EQ(boxes[0].text, kDamaged + QStringLiteral("\r\n\r\n") + QDir::toNativeSeparators(modservPath()));
            EXPECT_EQ(boxes[0].title, QStringLiteral("BRK Kestova Config"));
        }
        const QByteArray before = fileBytes(modservPath());
        // Written with LF ends, so that a rewrite would show.
        if (c.kept && !c.missing) writeBytes(modservPath(), QByteArray(before).replace("\r\n", "\n"));
        config->save();
        if (c.kept) {
            // No port line the station can read: the Save makes no such file.
            EXPECT_EQ(QFile::exists(modservPath()), !c.missing);
            if (!c.missing) {
                EXPECT_EQ(fileBytes(modservPath()), QByteArray(before).replace("\r\n", "\n"));
            }
            continue;
        }
        const QList<QByteArray> saved = fileBytes(modservPath()).split('\n');
        ASSERT_EQ(saved.size(), 25);  // 24 lines, each ended by CR LF
        EXPECT_EQ(saved[5], c.savedPortLine + "\r");
        if (!c.missing) {
            // Every other line as it was: the serial layer's own settings survive.
            const QList<QByteArray> orig = modserv(c.file, c.lines).split('\n');
            for (int i = 0; i < c.lines; ++i)
                if (i != 5) {
                    EXPECT_EQ(saved[i], orig[i]) << i;
                }
            EXPECT_EQ(saved[6], QByteArray("PORT:=/tmp/kestova-sim/ttyStation\r"));
        }
        if (c.lines == 23) {
            EXPECT_EQ(saved[23], QByteArray("\r"));
        }
    }
}

TEST_F(ConfigTest, MissingDriverFileIsCreatedWithOnlyThePortLine) {
    copyDemo();
    QFile::remove(modservPath());
    open();
    EXPECT_EQ(config->commIndex(), -1);
    config->commSelect(2);
    config->save();
    QByteArray expected;
    for (int i = 0; i < 24; ++i) expected += (i == 5 ? QByteArray("COM:=2") : QByteArray()) + "\r\n";
    EXPECT_EQ(fileBytes(modservPath()), expected);
}

TEST(ModservFile, LinesAfterTheTwentyFourthAndLfEndsAreKept) {
    QByteArray in;
    for (int i = 1; i <= 26; ++i) in += (i == 6 ? QByteArray("COM:=7") : "K" + QByteArray::number(i) + ":=v") + "\n";
    ModservFile f;
    int port = -2;
    ASSERT_TRUE(f.parse(in, port));
    EXPECT_EQ(port, 7);
    f.selectPort(1);
    QByteArray expected = in;
    expected.replace("COM:=7", "COM:=1");
    expected.replace("\n", "\r\n");
    EXPECT_EQ(f.bytes(), expected);
}
