#pragma once
// A child window of the main window that remembers its place: opened at most once through its
// menu item, which it enables again when it closes; a close while minimised is refused.
#include <QMdiSubWindow>

class MdiChild : public QMdiSubWindow {
    Q_OBJECT
public:
    // section: the per-user settings section of its place; menuItem: the main-window item it
    // enables again on close; closeKey: the error-log key of a failing close.
    MdiChild(const QString& caption, const QString& section, const QString& menuItem, const QString& closeKey);

    // Place from the settings section; without saved values centred at the default size (twips).
    void place(double defaultWidthTw, double defaultHeightTw);

protected:
    void closeEvent(QCloseEvent* e) override;
    // A window busy with its own work refuses to close.
    virtual bool closeRefused() const { return false; }
    virtual void closing() {}

private:
    QString m_section;
    QString m_menuItem;
    QString m_closeKey;
};
