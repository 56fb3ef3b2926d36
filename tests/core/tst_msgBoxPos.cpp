#include "core/MMsgBoxPos.h"
#include "platform/widgets/MsgBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

TEST(MsgBoxPos, PlacementCentresAndStaysOnScreen) {
    const QRect screen(0, 0, 1024, 768);
    const struct { QRect owner; QSize box; QPoint expected; } cases[] = {
        {QRect(QPoint(100, 100), QPoint(499, 299)), QSize(200, 100), QPoint(200, 150)},  // owner 100,100 to 500,300
        {QRect(0, 0, 100, 100), QSize(300, 50), QPoint(0, 25)},                          // would start at -100
        {QRect(900, 700, 200, 100), QSize(300, 120), QPoint(724, 648)},                  // pushed up and left
        {QRect(0, 0, 0, 0), QSize(200, 100), QPoint(0, 0)},                              // no owner: top-left
        {QRect(100, 100, 301, 101), QSize(301, 101), QPoint(100, 100)},                  // odd sizes truncate
        {QRect(0, 0, 100, 100), QSize(2000, 900), QPoint(-976, -132)},                   // larger than the screen
    };
    for (const auto& c : cases) EXPECT_EQ(msgBoxPlacement(c.owner, c.box, screen).topLeft(), c.expected) << c.owner.x();
}

TEST(MsgBoxPos, EmptyTitleIsTheApplicationTitle) {
    QList<msg::Request> seen;
    msg::setHandler([&](const msg::Request& r) { seen << r; return msg::OK; });
    msgBoxPos(QStringLiteral("a"), msg::OKOnly, QString(), nullptr);
    msgBoxPos(QStringLiteral("b"), msg::YesNo, QStringLiteral("Clear Logger?"), nullptr);
    msg::setHandler({});
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].title, QStringLiteral("BRK Kestova"));
    EXPECT_EQ(seen[1].title, QStringLiteral("Clear Logger?"));
}

TEST(MsgBoxPos, AutoCloseEndsAnUnansweredBox) {
    QElapsedTimer t;
    t.start();
    const int answer = msgBoxPos(QStringLiteral("closing by itself"), msg::OKOnly, QString(), nullptr, 300);
    EXPECT_EQ(answer, msg::OK);
    EXPECT_LT(t.elapsed(), 20000);  // it did not wait for a person
}

TEST(MsgBoxPos, AnsweredBoxIgnoresItsLaterTimer) {
    // Answer the box at once; its 500 ms timer must not close anything else afterwards.
    QTimer::singleShot(50, [] {
        if (auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) b->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(msgBoxPos(QStringLiteral("q"), msg::YesNo, QString(), nullptr, 500), msg::No);
    QWidget other;
    other.show();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 800) QApplication::processEvents();
    EXPECT_TRUE(other.isVisible());
}
