#pragma once
// Schedule download and upload over the detail view's own controls (AstrelLink), one block of
// 28 registers per stage from register 2001, at most one block per 100 ms tick and only once
// the previous block's transaction has ended. The link holds polling and the station's write
// path (commsCls::profWriteActive) from the start to every end.
//
// A download composes and range-checks every block before the first is sent; it is complete
// only when the last block's write has completed without error. An upload reads the stage
// count (register 2010, 0..99 accepted) and then count + 1 blocks into a table of its own; the
// caller receives the table only when every block has arrived.
#include "astrel/AstrelLink.h"
#include "astrel/profileCls.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>

#include <optional>

class ScheduleTransfer : public QObject {
    Q_OBJECT
public:
    using Block = QVector<int16_t>;
    static constexpr int kFirstRegister = 2001, kStageCountRegister = 2010, kTickMs = 100;

    explicit ScheduleTransfer(AstrelLink& link, QObject* parent = nullptr);
    ~ScheduleTransfer() override;

    // Blocks 0..stages of the table for the device's loop tags; nullopt when a word does not fit
    // a signed 16-bit register (halves go to the even neighbour).
    static std::optional<QVector<Block>> composeBlocks(const astrel::ScheduleTable& t, int stages, int16_t device);
    // One block read back into model words.
    static astrel::StageWords unpackBlock(int stage, const Block& words, int16_t device);
    static int firstRegisterOf(int stage) { return kFirstRegister + 28 * stage; }

    // False (nothing sent, nothing held) when a transfer runs or a word overflows; the
    // overflow is reported through downloadFailed before anything is sent.
    bool startDownload(int16_t device, const astrel::ScheduleTable& t, int stages);
    bool startUpload(int16_t device);
    bool active() const { return m_state != State::Idle; }
    // Ends a running transfer without a report (its window is closing).
    void abandon() {
        if (active()) finish();
    }

    static QString writeErrorText() { return QStringLiteral("Error during schedule write! Check cable from PC to controller."); }
    static QString readErrorText() { return QStringLiteral("Error during schedule read! Check cable from PC to controller."); }
    static QString downloadFaultText() {
        return QStringLiteral("Error during schedule write in Astrel download!") + QStringLiteral("Contact factory with this error.");
    }
    static QString uploadFaultText() {
        return QStringLiteral("Error during schedule upload in Astrel download!") + QStringLiteral("Contact factory with this error.");
    }

signals:
    void progress(int blocksDone, int blocksTotal);
    void downloadFinished();
    void downloadFailed(const QString& message);
    void uploadFinished(const astrel::ScheduleTable& t);
    void uploadFailed(const QString& message);

private:
    enum class State { Idle, Downloading, Counting, Reading };
    void tick();
    void onWriteDone(AstrelLink::Purpose p, int16_t device);
    void onWriteFailed(AstrelLink::Purpose p, int16_t device);
    void onReadDone(AstrelLink::Purpose p, int16_t device, const QVector<int16_t>& words);
    void onReadFailed(AstrelLink::Purpose p, int16_t device);
    void finish();

    AstrelLink& m_link;
    QPointer<AstrelLink> m_linkAlive;
    QTimer m_timer;
    State m_state = State::Idle;
    int16_t m_device = 0;
    bool m_waiting = false;  // a block's transaction is out
    QVector<Block> m_blocks;
    int m_next = 0;          // next block to send or read
    int m_stageCount = 0;    // upload: stages read from register 2010
    astrel::ScheduleTable m_read{};
};
