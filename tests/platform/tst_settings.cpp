/*
 * Checks that the settings file grants no permission to group or others.
 */
#include "platform/files/Settings.h"

#include <QFileInfo>

#include <gtest/gtest.h>

TEST(Settings, FileHoldingThePassPhraseIsTheOwnersAlone) {
    // Storing a value first gives the file a reason to exist before its permissions are read.
    settings::setText(QStringLiteral("Probe"), QStringLiteral("MainLeft"), QStringLiteral("1"));
    EXPECT_EQ(settings::passPhrase(), QStringLiteral("quart"));
    const QFileInfo f(settings::open()->fileName());
    ASSERT_TRUE(f.exists());
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(f.permissions() & others, QFileDevice::Permissions()) << std::oct << int(f.permissions());
}
