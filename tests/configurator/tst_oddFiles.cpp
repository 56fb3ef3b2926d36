// The configurator's readers with something other than a plain file at a file's name, or a file
// far past what its format holds: each names its file as damaged without waiting on it, and the
// window goes on opening with every other file read.
#include "ConfigFixture.h"

#include "configurator/CfgFiles.h"
#include "platform/modbus/ModservIni.h"
#include "support/DamagedFile.h"

#include <optional>

namespace {
const char* const kFiles[] = {"Modserv.ini", "tags.tgn",    "ctrlNum.cfg",      "diNames.cfg", "Options.cfg",
                              "OptionsEnable.cfg", "doNames.cfg", "procAlmNames.cfg", "screens.cfg"};
}  // namespace

TEST_F(ConfigTest, EveryReaderRefusesWhatIsNoPlainFileOrFarPastItsCap) {
    for (const char* name : kFiles) {
        const QString file = QString::fromLatin1(name);
        const bool modserv = file == QLatin1String("Modserv.ini");
        for (Damage d : notPlainOrHuge()) {
            SCOPED_TRACE(std::string(name) + ", " + damageName(d));
            dir = std::make_unique<QTemporaryDir>();
            qputenv("KESTOVA_MODSERV_INI", modservPath().toLocal8Bit());
            copyDemo();
            const QString target = modserv ? modservPath() : path(file);
            ASSERT_TRUE(makeDamaged(target, fileBytes(target), d));
            boxes.clear();
            {
                std::optional<FifoWatch> watch;
                if (d == Damage::Pipe) watch.emplace(target);
                open();
                if (watch) {
                    EXPECT_FALSE(watch->tripped()) << "the configurator waited on the FIFO";
                }
            }
            ASSERT_EQ(boxes.size(), 1);
            const QString named = file == QLatin1String("tags.tgn") ? QStringLiteral("Tags.tgn") : file.section(QLatin1Char('.'), 0, 0);
            EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Configurator has encountered and error while reading file\r\n") + named))
                << boxes[0].text.toStdString();
            EXPECT_TRUE(boxes[0].text.contains(QStringLiteral(". The file is damaged or missing.")));
            EXPECT_EQ(boxes[0].title, QStringLiteral("BRK Kestova Config"));
            if (modserv) {
                // Named with the path read, as the environment put it elsewhere; no port chosen.
                EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral("\r\n\r\n") + QDir::toNativeSeparators(modservPath())));
                EXPECT_EQ(config->commIndex(), -1);
            } else {
                EXPECT_EQ(config->commIndex(), 0) << "the driver settings were read all the same";
            }
            // The files after the damaged one were read: the screens list has its items.
            if (file != QLatin1String("screens.cfg")) {
                EXPECT_EQ(config->screenList.rowCount(), cfgfiles::kScreenItems);
            }
            undamage(target);
        }
    }
}

// The driver settings file's cap sits above anything the driver's 24 lines can need: a file of
// exactly the cap is read, one byte more is damaged though its lines would all read.
TEST_F(ConfigTest, TheDriverSettingsCapAdmitsItsOwnSizeAndNoMore) {
    copyDemo();
    const QByteArray good = fileBytes(modservPath());
    for (const qint64 extra : {qint64(0), qint64(1)}) {
        SCOPED_TRACE(extra);
        QByteArray big = good;
        // Comment lines after the driver's own, as a driver template may carry.
        big += QByteArray(modserv::maxBytes() - big.size() - 2 + extra, ';') + "\r\n";
        writeBytes(modservPath(), big);
        ASSERT_EQ(QFileInfo(modservPath()).size(), modserv::maxBytes() + extra);
        boxes.clear();
        open();
        EXPECT_EQ(boxes.size(), extra > 0 ? 1 : 0);
        EXPECT_EQ(config->commIndex(), extra > 0 ? -1 : 0);
    }
}
