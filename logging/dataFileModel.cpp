#include "logging/dataFileModel.h"

#include "logging/logFileIo.h"
#include "platform/files/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <thread>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
#ifdef __SSE2__
long long laneSum(__m128i counts) {
    const __m128i s = _mm_sad_epu8(counts, _mm_setzero_si128());
    return _mm_cvtsi128_si64(s) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(s, s));
}
#endif

// The commas in [p, e), sixteen bytes at a time: g++ -O2 leaves a plain counting loop byte by byte.
int commas(const char* p, const char* e) {
#ifdef __SSE2__
    if (e - p >= 16) {
        const __m128i comma = _mm_set1_epi8(',');
        __m128i counts = _mm_setzero_si128();  // per byte lane, at most 255 before they are summed
        long long total = 0;
        int blocks = 0;
        for (; e - p >= 16; p += 16) {
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), comma));
            if (++blocks == 255) {
                total += laneSum(counts);
                counts = _mm_setzero_si128();
                blocks = 0;
            }
        }
        if (p < e) {
            // The range's last sixteen bytes, less the lanes the loop counted already.
            const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
            const __m128i fresh = _mm_cmpgt_epi8(lane, _mm_set1_epi8(char(15 - (e - p))));
            const __m128i hit = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e - 16)), comma);
            counts = _mm_sub_epi8(counts, _mm_and_si128(hit, fresh));
        }
        return int(total + laneSum(counts));
    }
#endif
    return int(std::count(p, e, ','));
}

// Indexes lines that start from `pos` up to `limit`, at most `capacity` of them: their starts go
// to `starts`. Run guarded: the bytes may be a mapping of a file that another program cuts short
// meanwhile.
struct Scan {
    const char* base;
    qint64 size;
    qint64 limit;
    qint64 pos;
    int widest;
    qint64* starts;
    int capacity;
    int found;
};

void scanLines(void* context) {
    Scan& s = *static_cast<Scan*>(context);
    const char* const base = s.base;
    qint64 pos = s.pos;
    int widest = s.widest, found = 0;
    while (pos < s.limit && found < s.capacity) {
        s.starts[found++] = pos;
        const void* nl = std::memchr(base + pos, '\n', size_t(s.size - pos));
        const qint64 next = nl ? static_cast<const char*>(nl) - base + 1 : s.size;
        qint64 end = nl ? next - 1 : s.size;
        if (end > pos && base[end - 1] == '\r') --end;
        // A row ends with "," after its last value: that empty field holds no data.
        int fields = commas(base + pos, base + end) + 1;
        if (end > pos && base[end - 1] == ',') --fields;
        widest = std::max(widest, fields);
        pos = next;
    }
    s.pos = pos;
    s.widest = widest;
    s.found = found;
}
}  // namespace

std::optional<Failure> DataFileModel::load(const QString& path) {
    QFile f(path);
    // A FIFO or device in a data file's place is refused before it is opened: never waited on.
    if (!regularfile::open(f, path)) {
        clear();
        return logio::fromErrno(f.exists() ? EACCES : ENOENT);
    }
    // Cells are addressed by 32-bit offsets.
    if (f.size() >= std::numeric_limits<int>::max()) {
        clear();
        return Failure{7, QStringLiteral("Out of memory")};
    }
    if (auto map = MappedFile::open(path); map && map->size() < std::numeric_limits<int>::max()) {
        beginResetModel();
        m_text.clear();
        m_base = map->data();
        m_size = map->size();
        m_map = std::move(map);
        const bool whole = indexLines();
        if (!whole) {
            m_map.reset();
            m_base = nullptr;
            m_size = 0;
            m_lineStart = {};
            m_columns = 0;
        }
        endResetModel();
        if (whole) return std::nullopt;
        // Cut short while it was being indexed: what is left of it is read instead.
    }
    QByteArray text = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        clear();
        return Failure{57, QStringLiteral("Device I/O error")};
    }
    setText(std::move(text));
    return std::nullopt;
}

void DataFileModel::setText(QByteArray text) {
    beginResetModel();
    m_map.reset();
    m_text = std::move(text);
    m_base = m_text.constData();
    m_size = m_text.size();
    indexLines();  // bytes of its own never fault
    endResetModel();
}

bool DataFileModel::indexPart(qint64 from, qint64 to, std::vector<qint64>& starts, int& widest) const {
    std::vector<qint64> found(4096);
    Scan s{m_base, m_size, to, from, 0, found.data(), int(found.size()), 0};
    if (from > 0) {
        // The part begins with the first line that starts in it: past the line end before it.
        Scan first{m_base, m_size, from, from - 1, 0, found.data(), 1, 0};
        if (!mapped::runGuarded(scanLines, &first)) return false;
        s.pos = first.pos;
    }
    while (s.pos < to) {
        const qint64 at = s.pos;
        if (!mapped::runGuarded(scanLines, &s)) return false;
        // Only the lines' places are kept: the bytes go back to the file cache as they are passed.
        if (m_map) m_map->release(at, s.pos);
        // Room for as many lines as the first ones' length lets the part hold.
        if (starts.empty()) starts.reserve(size_t(double(to - from) / double(s.pos - at) * s.found * 1.05) + 2);
        starts.insert(starts.end(), found.begin(), found.begin() + s.found);
    }
    widest = s.widest;
    return true;
}

bool DataFileModel::indexLines() {
    m_rows.clear();
    m_lineStart = {};
    m_columns = 0;
    // A large file is indexed in parts at once, one thread each: the window waits a fraction of
    // one pass over the file.
    const size_t parts = m_size < (4 << 20) ? 1 : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::vector<qint64>> starts(parts);
    std::vector<int> widest(parts, 0);
    std::vector<char> whole(parts, 0);
    const auto index = [&](size_t k) {
        whole[k] = indexPart(m_size * qint64(k) / qint64(parts), m_size * qint64(k + 1) / qint64(parts), starts[k], widest[k]);
    };
    std::vector<std::thread> helpers;
    for (size_t k = 1; k < parts; ++k) helpers.emplace_back(index, k);
    index(0);
    for (std::thread& t : helpers) t.join();
    if (std::count(whole.begin(), whole.end(), 0)) return false;
    size_t lines = 1;
    for (const auto& v : starts) lines += v.size();
    m_lineStart.reserve(lines);
    for (const auto& v : starts) m_lineStart.insert(m_lineStart.end(), v.begin(), v.end());
    m_lineStart.push_back(m_size);
    m_columns = std::max(0, *std::max_element(widest.begin(), widest.end()) - 1);
    return true;
}

void DataFileModel::clear() {
    beginResetModel();
    m_map.reset();
    m_text.clear();
    m_base = nullptr;
    m_size = 0;
    m_lineStart = {};
    m_rows.clear();
    m_columns = 0;
    endResetModel();
}

int DataFileModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || m_lineStart.size() < 2) return 0;
    return int(m_lineStart.size()) - 2;
}

int DataFileModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_columns; }

bool DataFileModel::copyLine(int k, std::string& to) const {
    const qint64 b = m_lineStart[size_t(k)];
    const qint64 e = m_lineStart[size_t(k) + 1];
    to.resize(size_t(e - b));
    if (!m_map) {
        std::memcpy(to.data(), m_base + b, to.size());
    } else if (!mapped::guardedCopy(to.data(), m_base + b, to.size()) ||
               // Past a shorter file's end, the rest of its last page reads as zeros.
               (std::memchr(to.data(), '\0', to.size()) && m_map->currentSize() < e)) {
        to.clear();
        return false;
    }
    if (!to.empty() && to.back() == '\n') to.pop_back();
    if (!to.empty() && to.back() == '\r') to.pop_back();
    return true;
}

std::string_view DataFileModel::lineBytes(int gridRow, std::string& buffer) const {
    buffer.clear();
    if (gridRow < 0 || size_t(gridRow) + 1 >= m_lineStart.size()) return {};
    copyLine(gridRow, buffer);
    return buffer;
}

void DataFileModel::releaseRows(int first, int last) const {
    if (!m_map || first < 0 || first > last || size_t(last) + 1 >= m_lineStart.size()) return;
    m_map->release(m_lineStart[size_t(first)], m_lineStart[size_t(last) + 1]);
}

const DataFileModel::Row& DataFileModel::row(int k) const {
    if (const Row* cached = m_rows.object(k)) return *cached;
    auto* r = new Row;
    copyLine(k, r->bytes);  // a row whose bytes are gone reads as empty
    r->starts.push_back(0);
    for (size_t i = 0; i < r->bytes.size(); ++i)
        if (r->bytes[i] == ',') r->starts.push_back(int(i) + 1);
    r->starts.push_back(int(r->bytes.size()) + 1);  // one past a virtual "," at the end
    m_rows.insert(k, r);
    return *m_rows.object(k);
}

QString DataFileModel::cell(int gridRow, int gridColumn) const {
    if (gridRow < 0 || gridColumn < 0 || size_t(gridRow) + 1 >= m_lineStart.size() || gridColumn > m_columns)
        return QString();
    const Row& r = row(gridRow);
    if (size_t(gridColumn) + 1 >= r.starts.size()) return QString();
    const int b = r.starts[size_t(gridColumn)];
    const int e = r.starts[size_t(gridColumn) + 1] - 1;
    return QString::fromLatin1(r.bytes.data() + b, e - b);
}

QStringList DataFileModel::gridRow(int gridRow) const {
    QStringList out;
    out.reserve(m_columns + 1);
    for (int c = 0; c <= m_columns; ++c) out.append(cell(gridRow, c));
    return out;
}

QVariant DataFileModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return QVariant();
    return cell(index.row() + 1, index.column() + 1);
}

QVariant DataFileModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal) return cell(0, section + 1);
    return cell(section + 1, 0);
}

std::optional<Failure> exportGrid(const DataFileModel& m, const QString& path) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return logio::fromErrno(QFileInfo(path).dir().exists() ? EACCES : ENOENT);
    const int columns = m.columnCount();
    QByteArray chunk;
    for (int r = 0; r <= m.rowCount(); ++r) {
        for (int c = 0; c <= columns; ++c) {
            if (c) chunk.append(',');
            chunk.append(m.cell(r, c).toLatin1());
        }
        chunk.append("\r\n");
        if (chunk.size() > (1 << 20)) {
            if (f.write(chunk) != chunk.size()) return logio::fromErrno(ENOSPC);
            chunk.clear();
        }
    }
    if (f.write(chunk) != chunk.size() || !f.commit()) return logio::fromErrno(f.error() == QFileDevice::ResourceError ? ENOSPC : EIO);
    return std::nullopt;
}
