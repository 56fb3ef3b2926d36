// Settings windows opened through their menu items over the demo project's files and saved with
// the mouse, nothing else touched: every file of the project's Defaults stays as it was.
#include "alarms/AduCardCls.h"
#include "app/configReaders.h"
#include "logging/frmDeviceLogSetup.h"
#include "logging/loggingCls.h"
#include "support/MainWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

namespace {
QMap<QString, QByteArray> filesUnder(const QString& folder) {
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) out[it.fileName()] = f.readAll();
    }
    return out;
}
}  // namespace

class SavedUntouchedTest : public MainWindowTest {
protected:
    // Triggers the menu item and, in the modal window it opens, clicks the buttons in turn.
    // False when no window came up.
    bool openAndClick(const char* item, const QStringList& buttons) {
        bool opened = false;
        int next = 0;
        QTimer watch;
        watch.setInterval(50);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            opened = true;
            if (next >= buttons.size()) {
                d->reject();
                return;
            }
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (b->text() == buttons[next] && b->isVisible()) {
                    ++next;
                    QTest::mouseClick(b, Qt::LeftButton);
                    return;
                }
        });
        watch.start();
        main->item(QString::fromLatin1(item))->trigger();
        watch.stop();
        return opened && next == buttons.size();
    }
};

TEST_F(SavedUntouchedTest, SettingsWindowsSavedUntouchedKeepTheProjectFiles) {
    const struct {
        const char* item;
        QStringList buttons;
    } windows[] = {
        {"mnuRelayCard", {QStringLiteral("Close and Save")}},
        {"mnuWeb", {QStringLiteral("Done/Save")}},
        {"mnuClabels", {QStringLiteral("Done/Save")}},
        {"mnuSecurity", {QStringLiteral("Close and Save")}},
        {"mnuDataSave", {QStringLiteral("Save Setup"), QStringLiteral("Done/Close")}},
    };
    // The demo's files, and the relay card's file as the demo wrote it before: a dialer time
    // below what the window's entry takes.
    copyTree(demoFolder() + QStringLiteral("/Web"), projectPath(QStringLiteral("Web")));
    for (const QByteArray& relay : {QByteArray(), QByteArray("0,1,False,False,5\r\n")}) {
        if (!relay.isEmpty()) writeProjectFile(QStringLiteral("Defaults/adu.cfg"), relay);
        readConfigFiles(*services, ConfigRead::StartUp);
        for (const auto& w : windows) {
            SCOPED_TRACE(std::string(w.item) + " " + relay.toStdString());
            const auto before = filesUnder(projectPath(QStringLiteral("Defaults")));
            boxes.clear();
            services->comms->devicesScanComplete = true;  // Device Setup's save starts a new scan
            ASSERT_TRUE(openAndClick(w.item, w.buttons)) << boxTexts().join('|').toStdString();
            const auto after = filesUnder(projectPath(QStringLiteral("Defaults")));
            EXPECT_EQ(after.keys(), before.keys());
            for (auto it = before.begin(); it != before.end(); ++it)
                EXPECT_EQ(after.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
        }
        EXPECT_EQ(services->aduCard->dialerResetTime, relay.isEmpty() ? 10 : 5);
    }
}

// A dialer time the entry cannot take is shown as it is; the user's change keeps to the entry's
// range and is saved.
TEST_F(SavedUntouchedTest, RelayCardTimeOutsideTheEntryIsShownUntilTheUserChangesIt) {
    writeProjectFile(QStringLiteral("Defaults/adu.cfg"), "0,1,False,False,5\r\n");
    readConfigFiles(*services, ConfigRead::StartUp);
    QString shown;
    QTimer::singleShot(100, [&] {
        QWidget* d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        auto* entry = d->findChild<QSpinBox*>();
        ASSERT_NE(entry, nullptr);
        shown = entry->text();
        entry->setFocus();
        QTest::keyClick(entry, Qt::Key_Up);
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("Close and Save")) QTest::mouseClick(b, Qt::LeftButton);
    });
    main->item(QStringLiteral("mnuRelayCard"))->trigger();
    EXPECT_EQ(shown, QStringLiteral("5"));
    QFile f(projectPath(QStringLiteral("Defaults/adu.cfg")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("0,1,False,False,10\r\n"));
}

// Each demo device's log set-up, saved as it opens.
TEST_F(SavedUntouchedTest, DeviceLogSetupsSavedUntouchedKeepTheProjectFiles) {
    readConfigFiles(*services, ConfigRead::StartUp);
    for (int d = 0; d < 5; ++d) {
        SCOPED_TRACE(d);
        const auto before = filesUnder(projectPath(QStringLiteral("Defaults")));
        services->logging->logSetupDevNum = int16_t(d);
        frmDeviceLogSetup dlg(main);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QTest::mouseClick(dlg.saveBtn, Qt::LeftButton);
        const auto after = filesUnder(projectPath(QStringLiteral("Defaults")));
        for (auto it = before.begin(); it != before.end(); ++it)
            EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString();
    }
}
