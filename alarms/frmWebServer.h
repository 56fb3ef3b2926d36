#pragma once
// "Web Server Settings": the status pages' switch and folder; saving writes web.cfg and copies
// the project's page template and logo into the web folder.
#include <QDialog>

class QLabel;
class QCheckBox;
class QPushButton;

class frmWebServer : public QDialog {
    Q_OBJECT
public:
    explicit frmWebServer(QWidget* owner = nullptr);

    QLabel* ipAddHeadLab = nullptr;
    QLabel* ipAddLab = nullptr;
    QLabel* dirHeadLab = nullptr;
    QLabel* webDirLab = nullptr;
    QPushButton* browseBtn = nullptr;
    QLabel* webHeadLab = nullptr;
    QCheckBox* webChk = nullptr;
    QPushButton* cancelBtn = nullptr;
    QPushButton* doneBtn = nullptr;

    void browse();
    void checkClicked();
    void doneSave();
    // Copies BrkLogo.jpg, then Temp.html, from the project's Web folder; False after a failure.
    bool copyWebFiles();

    void done(int r) override;
};
