#pragma once
// Shared set-up of the security tests: users put straight into the table, a fixed clock,
// the audit folder, and a driver for the modal windows that the checks open.
#include "support/TestSupport.h"

#include "core/Clock.h"
#include "core/fileIoCls.h"
#include "platform/files/TextFile.h"
#include "security/PasswordHash.h"
#include "security/securityCls.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class SecurityTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        clockx::setSource([this] { return now; });
        QDir().mkpath(projectPath(QStringLiteral("Defaults")));
        QDir().mkpath(projectPath(QStringLiteral("Audit")));
    }
    void TearDown() override {
        clockx::setSource({});
        StationTest::TearDown();
    }

    securityCls& sec() { return *services->security; }

    // Hashing is slow on purpose; tests reuse one hash per password.
    static QString hashOf(const QString& pw) {
        static QHash<QString, QString> cache;
        auto it = cache.find(pw);
        if (it == cache.end()) it = cache.insert(pw, pwhash::make(pw));
        return *it;
    }

    void putUser(int slot, const QString& id, const QString& full, int lvl, const QString& pw, bool ageing = false,
                 int daysAgo = 0) {
        securityCls& s = sec();
        s.setUserAry(securityCls::userId, slot, id);
        s.setUserAry(securityCls::fullName, slot, full);
        s.setUserAry(securityCls::userGroup, slot, securityCls::levelNames().at(lvl));
        s.setUserAry(securityCls::password, slot, hashOf(pw));
        s.setUserAry(securityCls::level, slot, QString::number(lvl));
        s.setUserAry(securityCls::dateUpdated, slot, clockx::dateText(now.date().addDays(-daysAgo)));
        s.setUserAry(securityCls::passwordAgeing, slot, ageing ? QStringLiteral("True") : QStringLiteral("False"));
    }

    void logOnAs(int slot) {
        sec().CurUserName = sec().UserAry(securityCls::userId, slot);
        sec().CurUserFullName = sec().UserAry(securityCls::fullName, slot);
        sec().CurUserLevel = static_cast<int16_t>(sec().UserAry(securityCls::level, slot).toInt());
    }

    QStringList auditLines() const { return textfile::readLines(services->security->auditPath()).value_or(QStringList()); }

    // The line the station writes now for a name, device and action.
    QString auditLine(const QString& who, const QString& device, const QString& action) const {
        return QStringList{clockx::dateText(now.date()), clockx::timeText(now.time()), who, device, action}.join(QLatin1Char(','));
    }

    QStringList boxTexts() const {
        QStringList t;
        for (const auto& b : boxes) t << b.text;
        return t;
    }

    QDateTime now{QDate(2026, 12, 9), QTime(10, 15, 30)};
};

// Runs `act` on the next modal window of type T once it is showing; delete the returned
// timer to stop waiting for a window that should not have opened.
template <class T>
QPointer<QTimer> onNextModal(std::function<void(T&)> act) {
    auto* t = new QTimer;
    t->setInterval(5);
    auto tries = std::make_shared<int>(0);
    QObject::connect(t, &QTimer::timeout, [t, act, tries] {
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
            t->stop();
            t->deleteLater();
            act(*d);
        } else if (++*tries > 2000) {  // never opened: stop looking
            t->stop();
            t->deleteLater();
        }
    });
    t->start();
    return t;
}
