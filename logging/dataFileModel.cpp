#include "logging/dataFileModel.h"

#include "logging/logFileIo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

std::optional<Failure> DataFileModel::load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        clear();
        return logio::fromErrno(f.exists() ? EACCES : ENOENT);
    }
    // Cells are addressed by 32-bit offsets.
    if (f.size() >= std::numeric_limits<int>::max()) {
        clear();
        return Failure{7, QStringLiteral("Out of memory")};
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
    m_text = std::move(text);
    m_split.clear();
    m_lineStart.clear();
    m_columns = 0;
    const char* const base = m_text.constData();
    const qsizetype size = m_text.size();
    m_lineStart.reserve(size_t(size / 64 + 2));
    int widest = 0;
    qsizetype pos = 0;
    while (pos < size) {
        m_lineStart.push_back(pos);
        const void* nl = std::memchr(base + pos, '\n', size_t(size - pos));
        const qsizetype next = nl ? static_cast<const char*>(nl) - base + 1 : size;
        qsizetype end = nl ? next - 1 : size;
        if (end > pos && base[end - 1] == '\r') --end;
        // A row ends with "," after its last value: that empty field holds no data.
        int fields = int(std::count(base + pos, base + end, ',')) + 1;
        if (end > pos && base[end - 1] == ',') --fields;
        widest = std::max(widest, fields);
        pos = next;
    }
    m_lineStart.push_back(size);
    m_columns = std::max(0, widest - 1);
    endResetModel();
}

void DataFileModel::clear() {
    beginResetModel();
    m_text.clear();
    m_lineStart.clear();
    m_split.clear();
    m_columns = 0;
    endResetModel();
}

int DataFileModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || m_lineStart.size() < 2) return 0;
    return int(m_lineStart.size()) - 2;
}

int DataFileModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_columns; }

DataFileModel::Span DataFileModel::line(int k) const {
    const qsizetype b = m_lineStart[size_t(k)];
    qsizetype e = m_lineStart[size_t(k) + 1];
    if (e > b && m_text[e - 1] == '\n') --e;
    if (e > b && m_text[e - 1] == '\r') --e;
    return {int(b), int(e)};
}

std::string_view DataFileModel::lineBytes(int gridRow) const {
    if (gridRow < 0 || size_t(gridRow) + 1 >= m_lineStart.size()) return {};
    const Span s = line(gridRow);
    return std::string_view(m_text.constData() + s.begin, size_t(s.end - s.begin));
}

const std::vector<int>& DataFileModel::fieldStarts(int k) const {
    if (const auto* cached = m_split.object(k)) return *cached;
    auto* starts = new std::vector<int>;
    const Span s = line(k);
    starts->push_back(s.begin);
    const char* const base = m_text.constData();
    for (int i = s.begin; i < s.end; ++i)
        if (base[i] == ',') starts->push_back(i + 1);
    starts->push_back(s.end + 1);  // one past a virtual "," at the end
    m_split.insert(k, starts);
    return *m_split.object(k);
}

QString DataFileModel::cell(int gridRow, int gridColumn) const {
    if (gridRow < 0 || gridColumn < 0 || size_t(gridRow) + 1 >= m_lineStart.size() || gridColumn > m_columns)
        return QString();
    const std::vector<int>& starts = fieldStarts(gridRow);
    if (size_t(gridColumn) + 1 >= starts.size()) return QString();
    const int b = starts[size_t(gridColumn)];
    const int e = starts[size_t(gridColumn) + 1] - 1;
    return QString::fromLatin1(m_text.constData() + b, e - b);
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
