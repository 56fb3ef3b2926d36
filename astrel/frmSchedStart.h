#pragma once
// "Start Schedule": asks for the start stage, batch and lot, then sends the start stage and the
// run command in one queue. The dialog closes, and the marker row goes into a running device
// log, only once the queue was really handed to the write path.
#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;
class QSpinBox;

class frmSchedStart : public QDialog {
    Q_OBJECT
public:
    using MarkerRowWriter = std::function<bool(int16_t, const QString&, const QString&, const QString&)>;
    // send(count, audited): hands writeQueue entries 0..count-1 to node curAdd + 1, with the
    // action audited for them; true when queued.
    using QueueSender = std::function<bool(int, const QString&)>;

    frmSchedStart(QWidget* owner, QueueSender send, MarkerRowWriter markerRow);

    int curAdd = 0;
    int profStartStep = 15;
    int profStartReg = 16;
    int profStartVal = 8;
    QString schedToStart;

    QSpinBox* startStageX1 = nullptr;
    QLineEdit* batchTxt = nullptr;
    QLineEdit* TruckTxt = nullptr;
    QPushButton* startSchedBtn = nullptr;
    QPushButton* cancelSchedBtn = nullptr;

    void startSchedule();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void reject() override;

private:
    QueueSender m_send;
    MarkerRowWriter m_markerRow;
};
