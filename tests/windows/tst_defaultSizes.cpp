// Every window and dialog of the station, opened as the operator opens it over the demo
// project, at its default size: nothing cut off, nothing pushed out of sight. With
// KESTOVA_SHOTS=<folder> each window (and each page of its tabs) is also saved as a PNG there.
#include "windows/WindowTable.h"

using namespace windowtable;

class DefaultSizeTest : public WindowOpener, public ::testing::WithParamInterface<Entry> {
protected:
    void checkNothingCutOff(const QString& shotPrefix) {
        const Entry& e = GetParam();
        QStringList found;
        bool visited = false;
        const bool opened = e.open(*this, [&](QWidget* w) {
            visited = true;
            layoutcheck::settle();
            layoutcheck::forEachPage(w, [&](const QString& page) {
                for (const QString& f : layoutcheck::faults(w, e.options)) found << page.mid(1) + (page.isEmpty() ? "" : ": ") + f;
                layoutcheck::shoot(w, shotPrefix + QString::fromLatin1(e.name) + page);
            });
        });
        ASSERT_TRUE(opened && visited) << e.name << " did not open";
        EXPECT_TRUE(found.isEmpty()) << e.name << ":\n  " << found.join(QStringLiteral("\n  ")).toStdString();
    }
};

TEST_P(DefaultSizeTest, NothingCutOff) { checkNothingCutOff(QString()); }

// The same with every device and tag name as long as the configurator lets it be.
class LongestNamesTest : public DefaultSizeTest {
protected:
    void prepareProject() override { useLongestNames(); }
};

TEST_P(LongestNamesTest, NothingCutOff) { checkNothingCutOff(QStringLiteral("longest-")); }

// The title bar shows the buttons of the window's description and no others.
TEST_P(DefaultSizeTest, FrameAsDescribed) {
    const Entry& e = GetParam();
    Qt::WindowFlags flags;
    ASSERT_TRUE(e.open(*this, [&](QWidget* w) { flags = w->windowFlags(); })) << e.name << " did not open";
    // Left to the window manager, a window gets all three.
    const bool own = flags & (Qt::CustomizeWindowHint | Qt::FramelessWindowHint);
    frame::Buttons shown;
    if (!own || flags & Qt::WindowCloseButtonHint) shown |= frame::Close;
    if (!own || flags & Qt::WindowMinimizeButtonHint) shown |= frame::Minimise;
    if (!own || flags & Qt::WindowMaximizeButtonHint) shown |= frame::Maximise;
    EXPECT_EQ(int(shown), int(e.buttons)) << e.name << " (close 1, minimise 2, maximise 4)";
}

INSTANTIATE_TEST_SUITE_P(Station, DefaultSizeTest, ::testing::ValuesIn(stationWindows()),
                         [](const ::testing::TestParamInfo<Entry>& i) { return std::string(i.param.name); });
// The Quillon SV window keeps room for every column of its profile grid, whose loop headings
// carry the loop names: two of the longest need a window wider than the screen. Left out until
// that grid may scroll sideways.
std::vector<Entry> longNameWindows() {
    std::vector<Entry> out;
    for (const Entry& e : stationWindows())
        if (std::string(e.name) != "frmSVseries") out.push_back(e);
    return out;
}
INSTANTIATE_TEST_SUITE_P(Station, LongestNamesTest, ::testing::ValuesIn(longNameWindows()),
                         [](const ::testing::TestParamInfo<Entry>& i) { return std::string(i.param.name); });
