// Twips grow with the application's font against the layout font (Tahoma 8.25 at 96 dpi,
// 6 x 13 pixels a character); a place stored in twips comes back at the same pixels.
#include "platform/widgets/Twips.h"

#include <QApplication>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace {
double expectedScale() {
    const QFontMetricsF fm(QApplication::font());
    const double width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    return std::max({1.0, width / 6.0, fm.height() / 13.0});
}

// The application's font for the length of a test.
class FontFor {
public:
    explicit FontFor(double points) : m_was(QApplication::font()) {
        QFont f = m_was;
        f.setPointSizeF(points);
        QApplication::setFont(f);
    }
    ~FontFor() { QApplication::setFont(m_was); }

private:
    QFont m_was;
};
}  // namespace

TEST(Twips, ScaleFollowsTheApplicationFont) {
    EXPECT_DOUBLE_EQ(twips::fontScale(), expectedScale());
    EXPECT_EQ(twips::toPx(9750), qRound(9750 * expectedScale() / 15));
    double at9 = 0;
    {
        FontFor f(9);
        at9 = twips::fontScale();
    }
    {
        FontFor f(14);
        EXPECT_DOUBLE_EQ(twips::fontScale(), expectedScale());
        EXPECT_GT(twips::fontScale(), at9 * 1.4);
    }
    {
        // A font smaller than the layout font keeps the sizes as laid out.
        FontFor f(5);
        EXPECT_DOUBLE_EQ(twips::fontScale(), 1.0);
        EXPECT_EQ(twips::toPx(1500), 100);
    }
    EXPECT_DOUBLE_EQ(twips::fontScale(), expectedScale());
}

TEST(Twips, StoredPlacesComeBackAtTheSamePixels) {
    for (double points : {9.0, 11.0, 14.0}) {
        FontFor f(points);
        for (int px : {-40, 0, 1, 13, 650, 1279}) {
            // As the places are stored: the text of the number.
            const double stored = twips::text(px).toDouble();
            EXPECT_EQ(twips::toPx(stored), px) << points << "pt " << px << "px";
        }
    }
}
