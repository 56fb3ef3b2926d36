/*
 * Gives each test its own folder and points KESTOVA_MODSERV_INI into it before any HardwareConfig
 * exists. A test fills the folder, for instance with copyDemo, queues answers if it needs them,
 * then calls open. Message boxes land in boxes in the order they were raised, and snapshot lets
 * file contents be compared before and after an action.
 */
#pragma once
// A configurator over a copy of the demo project in a temporary folder, with its own driver
// settings file and every message box captured and answered from a list.
#include "configurator/HardwareConfig.h"
#include "platform/widgets/MsgBox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

// A file that cannot be opened gives the same empty array as an empty file, so snapshot cannot
// tell the two apart.
inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A failed assertion returns from this helper only; the calling test carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

inline void copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files);
    while (it.hasNext()) {
        const QString f = it.next();
        // QFile::copy does not overwrite, so a file already in the target folder keeps its
        // content.
        QFile::copy(f, to + QLatin1Char('/') + QFileInfo(f).fileName());
    }
}

// Every file the configurator reads or writes, with its bytes.
inline QMap<QString, QByteArray> snapshot(const QString& folder, const QString& modserv) {
    QMap<QString, QByteArray> out;
    QDirIterator it(folder + QStringLiteral("/Defaults"), QDir::Files);
    while (it.hasNext()) {
        const QString f = it.next();
        out.insert(QFileInfo(f).fileName(), fileBytes(f));
    }
    out.insert(QStringLiteral("Modserv.ini"), fileBytes(modserv));
    return out;
}

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::make_unique<QTemporaryDir>();
        qputenv("KESTOVA_MODSERV_INI", modservPath().toLocal8Bit());
        msg::setHandler([this](const msg::Request& r) {
            boxes << r;
            // Answers are used first in, first out; once they run out, each box gets the default
            // for its style.
            if (answers.empty()) return msg::defaultAnswer(r.style);
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    void TearDown() override {
        // The handler captures this, so it is removed before the fixture goes away.
        msg::setHandler({});
        qunsetenv("KESTOVA_MODSERV_INI");
        config.reset();
        dir.reset();
    }

    QString folder() const { return dir->path(); }
    QString path(const QString& name) const { return dir->path() + QStringLiteral("/Defaults/") + name; }
    QString modservPath() const { return dir->path() + QStringLiteral("/Modserv.ini"); }
    void copyDemo() {
        copyFolder(QStringLiteral(KESTOVA_SOURCE_DIR "/demo/Defaults"), folder() + QStringLiteral("/Defaults"));
        QFile::copy(QStringLiteral(KESTOVA_SOURCE_DIR "/demo/Modserv.ini"), modservPath());
    }
    HardwareConfig& open() {
        // A second call destroys the earlier configurator, and references returned before then
        // dangle.
        config = std::make_unique<HardwareConfig>();
        config->open(folder());
        return *config;
    }
    QStringList texts() const {
        QStringList t;
        for (const msg::Request& r : boxes) t << r.text;
        return t;
    }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<HardwareConfig> config;
    QList<msg::Request> boxes;
    std::deque<int> answers;
};
