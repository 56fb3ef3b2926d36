/*
 * Moves a schedule between the model and a controller, one stage block per tick of a single-shot
 * timer. A download composes the whole table first, then tick sends block m_next and onWriteDone
 * advances it; an upload starts with the stage count, and onReadDone switches from Counting to
 * Reading before the blocks are fetched the same way. m_state and m_waiting decide whether a tick
 * or a link signal has any effect, and m_waiting keeps one transaction out at a time. Completed,
 * failed and abandoned transfers go through finish, which releases the link before the result is
 * reported.
 */
#include "astrel/ScheduleTransfer.h"

#include "astrel/AstrelRegisterMap.h"
#include "comms/commsCls.h"
#include "comms/scalingCls.h"
#include "core/Services.h"

using namespace astrel;

namespace {
// The PV tag row of the loop a header band (11..25) or step set point (13..27) belongs to;
// -1 for the other words.
int loopRow(int stage, int word, int16_t device) {
    // Each loop has three tag rows, the PV row first, so the offset goes up in threes: stage word
    // 15 on device 1 gives kTagsPerDevice + 6, the PV row of loop 3.
    const int first = stage == 0 ? hdr::FirstBand : stp::FirstLoopSp;
    if (word < first || word >= first + 15) return -1;
    return device * kTagsPerDevice + 3 * (word - first);
}
bool tenths(int stage, int word) { return stage > 0 && (word == stp::WaitSp || word == stp::DeltaSp); }
double cellNumber(int column, int row) {
    bool ok = false;
    const double v = svc().comms->tag(column, row).toDouble(&ok);
    return ok ? v : 0;
}
}  // namespace

ScheduleTransfer::ScheduleTransfer(AstrelLink& link, QObject* parent) : QObject(parent), m_link(link), m_linkAlive(&link) {
    // One tick after another, each armed when the one before has run and never early (a coarse
    // timer may fire up to 5 % early, a repeating one catches up after a late tick). The tick after
    // a block comes a tick after the block was confirmed: however long the controller takes to
    // pick a request up, it never meets two blocks less than a tick apart.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        tick();
        // The tick may have ended the transfer, and then the timer stays off. While a transaction
        // is out it keeps firing, and those ticks return at once.
        if (m_state == State::Downloading || m_state == State::Reading) m_timer.start();
    });
    connect(&m_link, &AstrelLink::writeDone, this, &ScheduleTransfer::onWriteDone);
    connect(&m_link, &AstrelLink::writeFailed, this,
            [this](AstrelLink::Purpose p, int16_t d, qint16) { onWriteFailed(p, d); });
    connect(&m_link, &AstrelLink::readDone, this, &ScheduleTransfer::onReadDone);
    connect(&m_link, &AstrelLink::readFailed, this,
            [this](AstrelLink::Purpose p, int16_t d, qint16) { onReadFailed(p, d); });
}

ScheduleTransfer::~ScheduleTransfer() {
    // The link may already be gone with its window; it ends the hold itself then.
    if (active() && m_linkAlive) m_link.endTransfer();
}

std::optional<QVector<ScheduleTransfer::Block>> ScheduleTransfer::composeBlocks(const ScheduleTable& t, int stages,
                                                                               int16_t device) {
    if (stages < 0 || stages > kMaxStages || device < 0 || device >= kDevices) return std::nullopt;
    QVector<Block> out;
    out.reserve(stages + 1);
    for (int s = 0; s <= stages; ++s) {
        Block b(kSchedWords);
        for (int w = 0; w < kSchedWords; ++w) {
            const int row = loopRow(s, w, device);
            // Loop words use the write multiplier of their PV tag, wait and delta set points use
            // 10 and the others 1: a wait SP of 25.5 goes out as 255.
            const double mult = row >= 0 ? cellNumber(tagcol::WriteMultiplier, row) : tenths(s, w) ? 10 : 1;
            const auto raw = rawWord(t[s][w], mult);
            if (!raw) return std::nullopt;
            b[w] = *raw;
        }
        out << b;
    }
    return out;
}

StageWords ScheduleTransfer::unpackBlock(int stage, const Block& words, int16_t device) {
    // Starting from the default words matters for a short block: words it does not contain keep
    // their defaults.
    StageWords s = stage == 0 ? clearedHeader() : emptyStage();
    for (int w = 0; w < kSchedWords && w < words.size(); ++w) {
        const int row = loopRow(stage, w, device);
        if (row >= 0) {
            bool ok = false;
            const double v = scalingCls::formatVals(words[w], row).toString().toDouble(&ok);
            s[w] = ok ? v : 0;  // a factor that is none of 1, 0.1, 0.01, 0.001 gives 0
        } else if (tenths(stage, w)) {
            s[w] = words[w] / 10.0;
        } else {
            s[w] = words[w];
        }
    }
    return s;
}

bool ScheduleTransfer::startDownload(int16_t device, const ScheduleTable& t, int stages) {
    if (active() || svc().comms->profWriteActive) return false;
    // Composed before any member changes, so a refusal leaves the transfer idle and the link free.
    auto blocks = composeBlocks(t, stages, device);
    if (!blocks) {
        emit downloadFailed(downloadFaultText());
        return false;
    }
    m_blocks = std::move(*blocks);
    m_device = device;
    m_next = 0;
    m_waiting = false;
    m_state = State::Downloading;
    m_link.beginTransfer();
    emit progress(0, static_cast<int>(m_blocks.size()));
    m_timer.start();
    return true;
}

bool ScheduleTransfer::startUpload(int16_t device) {
    if (active() || svc().comms->profWriteActive) return false;
    m_device = device;
    m_next = 0;
    m_stageCount = 0;
    m_read[0] = clearedHeader();
    // Stages beyond the controller's count are never read, so they are emptied here; otherwise the
    // caller would get those of an earlier upload.
    for (int s = 1; s < kSchedStages; ++s) m_read[s] = emptyStage();
    m_state = State::Counting;
    m_link.beginTransfer();
    // The timer is not started yet: the count read is sent directly, and onReadDone starts the
    // ticks when the count is known.
    m_waiting = m_link.startRead(device, kStageCountRegister, 1, AstrelLink::Purpose::ScheduleCount);
    if (!m_waiting) {
        finish();
        emit uploadFailed(readErrorText());
    }
    return true;
}

void ScheduleTransfer::tick() {
    if (m_waiting) return;
    if (m_state == State::Downloading) {
        // A busy link is no failure; the timer's handler arms it again and the next tick retries.
        if (m_link.writeBusy()) return;
        const Block& b = m_blocks[m_next];
        if (!m_link.startWrite(m_device, firstRegisterOf(m_next), b, AstrelLink::Purpose::ScheduleWrite)) {
            finish();
            emit downloadFailed(downloadFaultText());
            return;
        }
        m_waiting = true;
    } else if (m_state == State::Reading) {
        if (m_link.readBusy()) return;
        if (!m_link.startRead(m_device, firstRegisterOf(m_next), kSchedWords, AstrelLink::Purpose::ScheduleRead)) {
            finish();
            emit uploadFailed(uploadFaultText());
            return;
        }
        m_waiting = true;
    }
}

void ScheduleTransfer::onWriteDone(AstrelLink::Purpose p, int16_t device) {
    if (p != AstrelLink::Purpose::ScheduleWrite || m_state != State::Downloading || device != m_device) return;
    m_waiting = false;
    ++m_next;
    // Restarting the timer here measures the pause from the confirmation, not from the last tick.
    // After the last block finish stops it again.
    m_timer.start();
    emit progress(m_next, static_cast<int>(m_blocks.size()));
    if (m_next < m_blocks.size()) return;
    finish();
    emit downloadFinished();
}

void ScheduleTransfer::onWriteFailed(AstrelLink::Purpose p, int16_t device) {
    if (p != AstrelLink::Purpose::ScheduleWrite || m_state != State::Downloading || device != m_device) return;
    finish();
    emit downloadFailed(writeErrorText());
}

void ScheduleTransfer::onReadDone(AstrelLink::Purpose p, int16_t device, const QVector<int16_t>& words) {
    if (device != m_device) return;
    if (p == AstrelLink::Purpose::ScheduleCount && m_state == State::Counting) {
        m_waiting = false;
        // An empty answer becomes -1 and fails the same range check as a bad count.
        const int count = words.isEmpty() ? -1 : words[0];
        if (count < 0 || count > kMaxStages) {
            finish();
            emit uploadFailed(uploadFaultText());
            return;
        }
        m_stageCount = count;
        m_state = State::Reading;
        emit progress(0, count + 1);
        m_timer.start();
    } else if (p == AstrelLink::Purpose::ScheduleRead && m_state == State::Reading) {
        m_waiting = false;
        if (words.size() != kSchedWords) {
            finish();
            emit uploadFailed(uploadFaultText());
            return;
        }
        m_read[m_next] = unpackBlock(m_next, words, m_device);
        ++m_next;
        m_timer.start();
        emit progress(m_next, m_stageCount + 1);
        // Block 0 is the header, so a count of 3 means four blocks, 0..3, and the upload ends when
        // m_next reaches 4.
        if (m_next <= m_stageCount) return;
        finish();
        emit uploadFinished(m_read);
    }
}

void ScheduleTransfer::onReadFailed(AstrelLink::Purpose p, int16_t device) {
    if (device != m_device) return;
    const bool mine = (p == AstrelLink::Purpose::ScheduleCount && m_state == State::Counting) ||
                      (p == AstrelLink::Purpose::ScheduleRead && m_state == State::Reading);
    if (!mine) return;
    finish();
    emit uploadFailed(readErrorText());
}

// Resets the state before releasing the link. The callers emit their result signal after this, so
// a slot already sees active() as false. m_read is kept, because onReadDone still has to hand it
// over.
void ScheduleTransfer::finish() {
    m_timer.stop();
    m_state = State::Idle;
    m_waiting = false;
    m_blocks.clear();
    m_link.endTransfer();
}
