/*
 * Gives each trend test a project with its Defaults and Trend Views folders, an MDI area on
 * screen, and file dialogs that answer themselves. A test fills the tag table through device() and
 * live(), puts paths into answers before a dialog opens, and then checks dialogs or the files
 * written to the project.
 */
#pragma once
// A project with a few named tags and an MDI area for the trend windows.
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/fileIoCls.h"
#include "platform/widgets/CommonDialog.h"
#include "platform/files/TextFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QProcess>

#include <memory>
#include <optional>

class TrendTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        QDir().mkpath(projectPath(QStringLiteral("Defaults")));
        QDir().mkpath(projectPath(QStringLiteral("Trend Views")));
        area = std::make_unique<QMdiArea>();
        area->resize(1200, 900);
        area->show();
        // Device d's rows start at d * kTagsPerDevice, the same layout device() writes, so a row
        // is that start plus the tag's offset.
        for (int d = 0; d < kDevices; ++d) services->ctrlData->valPos[size_t(d)] = int16_t(d * kTagsPerDevice);
        CommonDialog::setHandler([this](const CommonDialog& d, bool) -> std::optional<QString> {
            dialogs << d.dialogTitle;
            if (answers.isEmpty()) return std::nullopt;
            return answers.takeFirst();
        });
    }
    void TearDown() override {
        // The handler captures this fixture, so it is taken out before the fixture goes.
        CommonDialog::setHandler({});
        // Destroys the area, and any windows inside it, ahead of the base class's teardown.
        area.reset();
        StationTest::TearDown();
    }
    // A switched-on device with named tags at the given offsets.
    void device(int d, int type, const QString& name, const QList<std::pair<int, QString>>& tags) {
        // All rows of the device are set up, named or not; offsets in tags count from the device's
        // first row.
        commsCls& c = *services->comms;
        services->ctrlData->controllerOn[size_t(d)] = true;
        services->ctrlData->controllerType[size_t(d)] = int16_t(type);
        services->ctrlData->deviceNames[size_t(d)] = name;
        for (int o = 0; o < kTagsPerDevice; ++o) {
            const int r = d * kTagsPerDevice + o;
            c.tag(tagcol::DeviceOn, r) = 1;
            c.tag(tagcol::DeviceType, r) = type;
            c.tag(tagcol::DeviceIndex, r) = d;
            c.tag(tagcol::ScaleFactor, r) = 0.1;
        }
        for (const auto& [o, t] : tags) c.tag(tagcol::TagName, d * kTagsPerDevice + o) = t;
    }
    void live(int row, const QVariant& v) { services->comms->tag(tagcol::LiveValue, row) = v; }
    // A read that fails gives an empty list, just as an empty file does.
    QStringList fileLines(const QString& sub) const { return textfile::readLines(projectPath(sub)).value_or(QStringList{}); }
    QStringList errorLog() const { return fileLines(QStringLiteral("errorLog.csv")); }
    // Asks the system's file command for its short description; empty when the command prints
    // nothing.
    static QString fileType(const QString& path) {
        QProcess p;
        p.start(QStringLiteral("file"), {QStringLiteral("-b"), path});
        p.waitForFinished(20000);
        return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    }

    std::unique_ptr<QMdiArea> area;
    QStringList answers;  // paths the file dialog answers, in order; none left: Cancel
    QStringList dialogs;  // titles of the file dialogs shown
};
