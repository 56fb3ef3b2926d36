// The trend windows' files (settings, views, tuning files) with something other than a plain
// file at their names, or far past what their format holds: each window says the file is
// damaged without waiting on it and goes on as it does for any damaged file.
#include "TrendFixture.h"

#include "platform/charts/ChartView.h"
#include "platform/modbus/ModbusBus.h"
#include "platform/widgets/InstrNumberBox.h"
#include "support/DamagedFile.h"
#include "trends/Ctrend1.h"
#include "trends/frmTuneSettings.h"
#include "trends/trendFile.h"
#include "trends/trendMenu.h"
#include "trends/tuneFile.h"

#include <QAction>
#include <QLabel>
#include <QPointer>

#include <functional>
#include <optional>

class OddTrendFileTest : public TrendTest {
protected:
    void SetUp() override {
        TrendTest::SetUp();
        device(0, 2, QStringLiteral("Oven"), {{0, QStringLiteral("Oven PV")}, {1, QStringLiteral("Oven SP")}});
        services->comms->activeDeviceList = {1, 0};
    }
    // Runs `open` with the file at `path` damaged each way; `check` looks at what the window did.
    void eachDamage(const QString& path, const QByteArray& good, const std::function<void()>& open,
                    const std::function<void()>& check) {
        for (Damage d : notPlainOrHuge()) {
            SCOPED_TRACE(damageName(d));
            undamage(path);
            ASSERT_TRUE(makeDamaged(path, good, d));
            boxes.clear();
            {
                std::optional<FifoWatch> watch;
                if (d == Damage::Pipe) watch.emplace(path);
                open();
                if (watch) {
                    EXPECT_FALSE(watch->tripped()) << "the window waited on the FIFO";
                }
            }
            check();
        }
        undamage(path);
    }
};

TEST_F(OddTrendFileTest, TrendSettingsOpenTheTrendOnItsDefaults) {
    const QString path = projectPath(QStringLiteral("Defaults/Trend3.trn"));
    QPointer<Ctrend1> w;
    QAction item(QStringLiteral("Trend 3"));
    eachDamage(
        path, "good\r\n",
        [&] {
            item.setEnabled(true);
            w = trendmenu::mnuTrend_Click(*area, &item, 3);
        },
        [&] {
            ASSERT_TRUE(w);
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("The trend file\r\nis either damaged or missing."))) << boxes[0].text.toStdString();
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Trend 3"));
            EXPECT_EQ(w->iPlotX->channelCount(), 0);
            delete w.data();
        });
}

TEST_F(OddTrendFileTest, ATrendViewIsRefusedAndSamplingGoesOn) {
    Ctrend1* w = trendmenu::showTrend(*area, QStringLiteral("Trend2"), 2);
    ASSERT_TRUE(w);
    const QString path = projectPath(QStringLiteral("Trend Views/odd.trv"));
    const QStringList good = trendfile::write(w->setupData());
    eachDamage(
        path, good.join(QStringLiteral("\r\n")).toLatin1() + "\r\n",
        [&] {
            answers << path;
            w->openTrendView();
        },
        [&] {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0].text, QStringLiteral("Trend view file is not compatible or damaged. Please select another file."));
            EXPECT_TRUE(w->Timer1.enabled());
        });
}

TEST_F(OddTrendFileTest, ATuningFileIsRefusedAndNothingIsTakenFromIt) {
    ModbusBus bus(SerialSettings{});
    QAction item;
    frmTuneSettings* t = trendmenu::onMnuTuneClick(*area, bus, &item);
    ASSERT_TRUE(t);
    QDir().mkpath(projectPath(QStringLiteral("Tuning Files")));
    const QString path = projectPath(QStringLiteral("Tuning Files/odd.tun"));
    CommonDialog::setHandler([&](const CommonDialog&, bool) -> std::optional<QString> { return path; });
    eachDamage(
        path, "good\r\n",
        [&] {
            t->PBValueX1->setValue(7);
            t->openTuneFile();
        },
        [&] {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0].text, QStringLiteral("Tune file is not compatible or damaged. Please select another file."));
            EXPECT_EQ(t->PBValueX1->value(), 7);
            EXPECT_TRUE(t->tuneFilePath.isEmpty());
        });
}

// A settings file one byte past its cap is damaged even though each of its lines would read
// (its format text is free): the cap, not the parser, refuses it. One of exactly the cap opens.
TEST_F(OddTrendFileTest, ASettingsFileOneBytePastItsCapIsDamaged) {
    const QString path = projectPath(QStringLiteral("Defaults/Trend3.trn"));
    TrendSetupData d;
    d.pens << 0;
    for (const qint64 extra : {qint64(0), qint64(1)}) {
        SCOPED_TRACE(extra);
        QStringList lines = trendfile::write(d);
        qint64 size = 0;
        for (const QString& l : lines) size += l.size() + 2;
        const int formatLine = lines.indexOf(d.format);
        ASSERT_GE(formatLine, 0);
        lines[formatLine] += QString(trendfile::maxBytes(trendfile::kSettingsMaxLines) - size + extra, QLatin1Char(' '));
        ASSERT_TRUE(textfile::writeLines(path, lines));
        ASSERT_EQ(QFileInfo(path).size(), trendfile::maxBytes(trendfile::kSettingsMaxLines) + extra);
        boxes.clear();
        QAction item(QStringLiteral("Trend 3"));
        QPointer<Ctrend1> w = trendmenu::mnuTrend_Click(*area, &item, 3);
        ASSERT_TRUE(w);
        EXPECT_EQ(boxes.size(), extra > 0 ? 1 : 0);
        EXPECT_EQ(w->windowTitle(), extra > 0 ? QStringLiteral("Trend 3") : QStringLiteral("Trend3"));
        delete w.data();
    }
}

// The cap leaves room for every file the windows write: the largest settings and view files
// (every channel the lines allow, the longest names) are within it.
TEST_F(OddTrendFileTest, TheLargestFilesTheWindowsWriteAreWithinTheirCaps) {
    const QString longName(textfile::nameChars, QLatin1Char('n'));
    for (int maxLines : {trendfile::kSettingsMaxLines, trendfile::kViewMaxLines}) {
        SCOPED_TRACE(maxLines);
        TrendSetupData full;
        full.format = longName;
        while (trendfile::write(full).size() + 3 <= maxLines) full.channels << TrendChannelSpec{longName, 255, 3};
        const QStringList lines = trendfile::write(full);
        EXPECT_GE(lines.size(), maxLines - 2);
        qint64 bytes = 0;
        for (const QString& l : lines) bytes += l.size() + 2;
        EXPECT_LE(bytes, trendfile::maxBytes(maxLines));
    }
}
