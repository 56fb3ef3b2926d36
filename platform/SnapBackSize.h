#pragma once
// A window made narrower or lower than its smallest size is set back to that size, both width
// and height, whichever was too small; a minimised window is left alone.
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
};
