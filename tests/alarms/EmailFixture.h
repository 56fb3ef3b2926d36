#pragma once
// A station with its project's Defaults folder and the e-mail service at hand.
#include "support/TestSupport.h"

#include "alarms/emailCls.h"

#include <QDir>

class EmailTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        QDir().mkpath(projectPath(QStringLiteral("Defaults")));
        e = services->email.get();
    }
    // A recipient who wants e-mail alarms and no SMS.
    void put(int slot, const QString& name) {
        const QString f[5] = {name, name + QStringLiteral("@plant.test"), QStringLiteral("555%1@sms.test").arg(slot), QStringLiteral("1"),
                              QStringLiteral("0")};
        for (int i = 0; i < 5; ++i) e->setEUserInfo(i, slot, f[i]);
    }
    emailCls* e = nullptr;
};
