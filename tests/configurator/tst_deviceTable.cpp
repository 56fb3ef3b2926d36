#include "ConfigFixture.h"

#include "configurator/DeviceTypes.h"

namespace {
// The open cells of one grid row as a string of 'w' (white) and 'g' (grey).
std::string rowColours(const ConfigGrid& g, int row) {
    std::string s;
    for (int c = 1; c <= g.columns(); ++c) s += g.isOpen(c, row) ? 'w' : 'g';
    return s;
}
std::string pattern(int white, int total) { return std::string(white, 'w') + std::string(total - white, 'g'); }
}  // namespace

TEST_F(ConfigTest, PickingATypeWritesItsRecordsSetsLimitsAndGreysTheRow) {
    copyDemo();
    open();
    const struct {
        int type;
        std::array<int, 6> counts, maxima;
        std::string loopRow;  // 15 loop cells then 15 monitor points
    } cases[] = {
        {18, {0, 0, 0, 0, 0, 0}, {2, 0, 6, 0, 0, 6}, pattern(0, 15) + pattern(0, 15)},
        {4, {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, pattern(1, 15) + pattern(0, 15)},
        {12, {0, 8, 0, 0, 0, 0}, {0, 8, 0, 0, 0, 0}, pattern(0, 15) + pattern(8, 15)},
        {17, {0, 6, 0, 0, 0, 0}, {0, 6, 0, 0, 0, 0}, pattern(0, 15) + pattern(6, 15)},
        {1, {0, 0, 0, 0, 0, 0}, {15, 15, 32, 16, 32, 30}, pattern(0, 30)},
        {19, {0, 0, 0, 0, 0, 0}, {3, 3, 16, 16, 16, 30}, pattern(0, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(config->mainGrid.edit(1, 5, QString::number(c.type)));
        for (int r = 240; r < 300; ++r) ASSERT_EQ(config->tagTable.cell(tagcols::DeviceType, r), QString::number(c.type));
        EXPECT_EQ(config->tagTable.cell(tagcols::DeviceType, 300), QStringLiteral("1"));  // the next address keeps its own
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(config->mainGrid.text(k + 2, 5), QString::number(c.counts[k])) << k;
            EXPECT_EQ(config->mainGrid.maximum(k + 2, 5), c.maxima[k]) << k;
        }
        EXPECT_EQ(rowColours(config->loopGrid, 5), c.loopRow);
        for (const ConfigGrid* g : {&config->eventGrid, &config->diGrid, &config->doGrid, &config->almGrid})
            EXPECT_EQ(rowColours(*g, 5), pattern(0, g->columns()));
    }
    // The other rows are left alone.
    EXPECT_EQ(rowColours(config->diGrid, 1), pattern(16, 16));
}

TEST_F(ConfigTest, PickingTheSameTypeResetsItsCountsAndAClosedListChangesNothing) {
    copyDemo();
    open();
    ASSERT_EQ(config->mainGrid.text(1, 1), QStringLiteral("0"));
    EXPECT_EQ(config->mainGrid.text(2, 1), QStringLiteral("2"));
    config->pickType(1, 1, -1);
    EXPECT_EQ(config->mainGrid.text(2, 1), QStringLiteral("2"));
    config->pickType(1, 1, 0);
    EXPECT_EQ(config->mainGrid.text(2, 1), QStringLiteral("0"));
    EXPECT_EQ(rowColours(config->eventGrid, 1), pattern(0, 64));
}

TEST_F(ConfigTest, ChangingACountOpensExactlyThoseCells) {
    copyDemo();
    open();
    // The demo's first device, an Astrel-Vx, with every name count at its maximum.
    EXPECT_EQ(rowColours(config->eventGrid, 1), pattern(64, 64));
    const struct {
        int col;
        QString count;
        const ConfigGrid* grid;
        std::string row;
    } cases[] = {
        {5, "4", &config->diGrid, pattern(4, 16)},         {4, "3", &config->eventGrid, pattern(6, 64)},
        {4, "32", &config->eventGrid, pattern(64, 64)},    {5, "16", &config->diGrid, pattern(16, 16)},
        {7, "0", &config->almGrid, pattern(0, 30)},        {6, "31", &config->doGrid, pattern(31, 32)},
        {2, "3", &config->loopGrid, pattern(3, 15) + pattern(2, 15)},
        {3, "8", &config->loopGrid, pattern(3, 15) + pattern(8, 15)},
        {2, "0", &config->loopGrid, pattern(0, 15) + pattern(8, 15)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count.toStdString());
        ASSERT_TRUE(config->mainGrid.edit(c.col, 1, c.count));
        EXPECT_EQ(rowColours(*c.grid, 1), c.row);
    }
    // Beyond the type's maximum the count is refused and the greying stays.
    EXPECT_FALSE(config->mainGrid.edit(5, 1, QStringLiteral("17")));
    EXPECT_EQ(rowColours(config->diGrid, 1), pattern(16, 16));
    // Grey cells are locked; their names stay and are still saved.
    config->mainGrid.edit(5, 1, QStringLiteral("4"));
    EXPECT_FALSE(config->diGrid.edit(5, 1, QStringLiteral("x")));
    EXPECT_TRUE(config->diGrid.edit(4, 1, QStringLiteral("Door")));
    EXPECT_EQ(config->diGrid.text(5, 1), QStringLiteral("DI 5"));
    EXPECT_FALSE(config->diGrid.flags(config->diGrid.index(0, 4)) & Qt::ItemIsEditable);
    EXPECT_EQ(config->diGrid.data(config->diGrid.index(0, 4), Qt::BackgroundRole).value<QColor>(), ConfigGrid::greyColour());
    EXPECT_EQ(config->diGrid.data(config->diGrid.index(0, 3), Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 255));
    config->save();
    EXPECT_TRUE(fileBytes(path(QStringLiteral("diNames.cfg"))).startsWith("DI 1,DI 2,DI 3,Door,DI 5,"));
    EXPECT_TRUE(fileBytes(path(QStringLiteral("ctrlNum.cfg"))).startsWith("0,8,32,4,31,0,0\r\n"));
}

TEST_F(ConfigTest, LimitsAtOpeningFollowTheStoredType) {
    copyDemo();
    // The stored type of addresses 6 on, and the limits of loops and alarms it gives: empty or
    // not a number, those of types 0 and 1; a number outside the list, however large, none of its
    // own (loops and monitor points keep 0 to 15, the other counts their ranges as built).
    const struct {
        const char* type;
        int loops, alarms;
    } cases[] = {
        {"", 15, 30},          {"x", 15, 30},        {"nan", 15, 30},      {"inf", 15, 30},
        {"40", 15, 32767},     {"-1", 15, 32767},    {"1e308", 15, 32767}, {"-1e308", 15, 32767},
        {"2147483648", 15, 32767}, {"65538", 15, 32767}, {"18", 2, 6},     {"18.4", 2, 6},
        {" 12 ", 0, 0},        {"1.9e1", 3, 30},
    };
    QStringList tags = QString::fromLatin1(fileBytes(path(QStringLiteral("tags.tgn")))).split(QStringLiteral("\r\n"));
    for (int k = 0; k < int(std::size(cases)); ++k)
        for (int r = (5 + k) * 60; r < (6 + k) * 60; ++r) tags[r * 11 + 4] = QString::fromLatin1(cases[k].type);
    // Address 1 with an empty type, address 2 with a type outside the list.
    for (int r = 0; r < 60; ++r) tags[r * 11 + 4] = QString();
    for (int r = 60; r < 120; ++r) tags[r * 11 + 4] = QStringLiteral("40");
    writeBytes(path(QStringLiteral("tags.tgn")), tags.join(QStringLiteral("\r\n")).toLatin1());
    open();
    for (int k = 0; k < int(std::size(cases)); ++k) {
        SCOPED_TRACE(cases[k].type);
        EXPECT_EQ(config->mainGrid.maximum(2, 6 + k), cases[k].loops);
        EXPECT_EQ(config->mainGrid.maximum(7, 6 + k), cases[k].alarms);
    }
    EXPECT_EQ(config->mainGrid.maximum(7, 1), 30);
    EXPECT_EQ(config->mainGrid.maximum(2, 2), 15);  // no limits of its own
    EXPECT_EQ(config->mainGrid.maximum(2, 4), 2);   // the demo's Quillon SV
    EXPECT_EQ(config->mainGrid.data(config->mainGrid.index(3, 0), Qt::DisplayRole).toString(), QStringLiteral("Quillon SV"));
}

TEST(DeviceTypes, ListTextsAndLimits) {
    ASSERT_EQ(devicetypes::names().size(), 20);
    EXPECT_EQ(devicetypes::names()[12], QStringLiteral("DQ-44( mA)"));
    devicetypes::Counts c{};
    EXPECT_FALSE(devicetypes::limitsFor(20, c));
    EXPECT_FALSE(devicetypes::limitsFor(-1, c));
    ASSERT_TRUE(devicetypes::limitsFor(16, c));
    EXPECT_EQ(c, (devicetypes::Counts{0, 6, 0, 0, 0, 0}));
}
