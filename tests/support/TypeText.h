#pragma once
// Typing any text into a widget, as a keyboard layout delivers it: QTest::keyClicks knows only
// the ASCII keys, so other characters come as key events carrying their text.
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

inline void typeText(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(w, QString(c));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}
