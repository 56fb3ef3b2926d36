#pragma once
// "System Operator Message": a remark typed by an operator becomes one row of the running
// system log. open() is what the menu item "&System Operator Message" does.
#include <QMdiSubWindow>

class QLineEdit;
class QMdiArea;
class QPushButton;

class frmOpMessage : public QMdiSubWindow {
    Q_OBJECT
public:
    frmOpMessage();

    QLineEdit* operatorMessageToFile = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // Right 73, the system log running, then the window in the main window's client area (an
    // open one is brought forward with an empty text). Returns the window, or null.
    static frmOpMessage* open(QMdiArea* area);
    void ok();
};
