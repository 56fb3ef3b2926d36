#pragma once
// A window made narrower or lower than its smallest size is set back to that size, both width
// and height, whichever was too small; a minimised window is left alone. The smallest size is the
// one given, or what the window's contents need when that is more.
#include <QObject>
#include <QSize>

class QWidget;

class SnapBackSize : public QObject {
public:
    // Watches `window`, which owns the watcher.
    SnapBackSize(QWidget* window, QSize smallest);
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* m_window;
    QSize m_smallest;
    QSize m_pressSize;  // at the start of a drag by the frame
};
