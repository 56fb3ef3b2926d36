/*
 * Gives viewer tests a log to open: finishedLog has the engine write and close one, and open hands
 * its data file to the viewer. The file name that the first returns is what the second takes, so
 * they are called in that order. Input boxes are answered from a field, so no test waits for a
 * person.
 */
#pragma once
// A station whose logging engine wrote a finished "Oven 3" log, with security on and the rights
// of the viewer given, and an open viewer.
#include "LoggingFixture.h"

#include "core/fileIoCls.h"
#include "logging/frmHistory.h"
#include "platform/widgets/MsgBox.h"
#include "security/securityCls.h"

#include <QProcess>

class ViewerTest : public LoggingTest {
protected:
    void SetUp() override {
        LoggingTest::SetUp();
        securityCls& sec = *services->security;
        sec.Enable21Cfr = true;
        sec.CurUserLevel = 2;
        sec.CurUserFullName = QStringLiteral("Ann Smith");
        for (int r : {52, 53, 54, 55, 56, 57, 58}) sec.setSuperArray(r, true);
        // comment is read when a box asks, so a test can change the answer between two prompts.
        msg::setInputHandler([this](const QString&, const QString&) { return comment; });
        viewer = std::make_unique<frmHistory>();
    }
    void TearDown() override {
        // The handler captures this fixture and the viewer was built on the running station, so
        // both go before the base class takes the station down.
        msg::setInputHandler({});
        viewer.reset();
        LoggingTest::TearDown();
    }
    // A stopped device log of three rows; returns its data file.
    QString finishedLog(const QString& name = QStringLiteral("Oven 3"), int device = 2) {
        this->device(device, name);
        tag(device, 0, QStringLiteral("PV1"), 12.5);
        tag(device, 1, QStringLiteral("SP1"), 30.0);
        log().autoAssignDeviceFileName(device);
        const QString file = log().deviceLogFileName[device];
        EXPECT_TRUE(log().startDeviceLogging(device, QStringLiteral("Ann Smith")));
        advance(1000);
        EXPECT_TRUE(log().writeDeviceFile(device, QStringLiteral("Door opened"), QStringLiteral("B1"), QStringLiteral("L1")));
        advance(1000);
        EXPECT_TRUE(log().stopDeviceLogging(device, QStringLiteral("Ann Smith")));
        return file;
    }
    void open(const QString& file) {
        // loadHistGrid takes no argument, so the name has to be in place before the call. A failed
        // ASSERT leaves only this function; the calling test runs on.
        services->fileIo->currentHistFileName = file;
        ASSERT_TRUE(viewer->loadHistGrid());
        ASSERT_TRUE(viewer->loadSigFile());
    }
    // Returns standard output alone: a program that does not start gives an empty string, and the
    // exit code is not passed on.
    static QString run(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(120000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    QString lastBox() const { return boxes.isEmpty() ? QString() : boxes.last().text; }

    QString comment = QStringLiteral("QA ok");
    std::unique_ptr<frmHistory> viewer;
};
