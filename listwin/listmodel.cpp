// SPDX-License-Identifier: MIT
#include "listwin/listmodel.h"

#include <algorithm>

namespace {

// Room for rows inserted one at a time.
constexpr size_t LooseBlockBytes = 16384;

// Counts code points: each byte except a UTF-8 continuation byte (10xxxxxx) adds one. The bytes C3
// A9 of "é" give 1, because A9 & C0 is 80. A combining mark counts as a character of its own.
int Utf8Characters(std::string_view s) {
    int n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

} // namespace

ListModel::ListModel(QObject* parent) : QAbstractListModel(parent) {}

// The list is flat: a valid parent is itself a row and has no children.
int ListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return Shown(index.row());
    return {};
}

// Widths from the old measure say nothing about the new one, so the maximum restarts at 0 and all
// rows are measured again. WidestChanged goes out even when the number stays the same.
void ListModel::SetPresenter(Presenter present, Measure measure) {
    present_ = std::move(present);
    measure_ = std::move(measure);
    widest_ = 0;
    for (const Row& r : rows_)
        Measured(r);
    if (!rows_.empty())
        emit dataChanged(index(0), index(Count() - 1));
    emit WidestChanged(widest_);
}

std::string_view ListModel::Text(int row) const {
    const Row& r = rows_[size_t(row)];
    return {r.at, r.textSize};
}

// The key's bytes follow the text's directly, with no terminator between them, so both sizes are
// needed to find it.
std::string_view ListModel::Key(int row) const {
    const Row& r = rows_[size_t(row)];
    return {r.at + r.textSize, r.keySize};
}

QString ListModel::Shown(int row) const {
    if (present_)
        return present_(Text(row), Key(row));
    const std::string_view t = Text(row);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

// Only ever raises widest_. A row that goes away does not lower it; SetPresenter, Replace and
// Clear start it again from 0.
void ListModel::Measured(const Row& r) {
    const std::string_view text(r.at, r.textSize), key(r.at + r.textSize, r.keySize);
    const int n = measure_ ? measure_(text, key) : Utf8Characters(text);
    widest_ = std::max(widest_, n);
}

const char* ListModel::Store(std::string_view text, std::string_view key) {
    const size_t need = text.size() + key.size();
    // Only spare capacity is used, because growing a buffer would move it and leave the rows'
    // pointers dangling. If 30 bytes are needed and 20 are free, a new block starts and those 20
    // stay unused; a need of 20000 bytes gets a block reserved for that much.
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < need) {
        blocks_.emplace_back();
        blocks_.back().reserve(std::max(need, LooseBlockBytes));
    }
    std::string& b = blocks_.back();
    const size_t at = b.size();
    b.append(text);
    b.append(key);
    return b.data() + at;
}

// Takes over the block's buffer instead of copying line by line. Any shrinking must come before
// the row pointers are taken, as it may move the bytes: 20000 bytes may keep a capacity of up to
// 29096.
void ListModel::Append(LineBlock&& block) {
    const size_t n = block.Count();
    if (n == 0)
        return;
    // A half-empty buffer is copied to its size: the list keeps what it shows, no more.
    if (block.bytes.capacity() > block.bytes.size() + block.bytes.size() / 4 + 4096)
        block.bytes.shrink_to_fit();
    const int widest = widest_;
    const int first = Count();
    beginInsertRows(QModelIndex(), first, first + int(n) - 1);
    // The pointer is taken from the string at its final place in the deque. Adding at the end of a
    // deque leaves the other strings where they are, so earlier rows stay valid.
    blocks_.push_back(std::move(block.bytes));
    const char* p = blocks_.back().data();
    rows_.reserve(rows_.size() + n);
    for (size_t i = 0; i < n; ++i) {
        // sizes holds two numbers a line, text then key, in the order of the bytes; p walks over
        // both to reach the next line.
        Row r{p, block.sizes[2 * i], block.sizes[2 * i + 1]};
        p += r.textSize + r.keySize;
        rows_.push_back(r);
        Measured(r);
    }
    endInsertRows();
    block.sizes.clear();
    block.bytes.clear();
    if (widest_ != widest)
        emit WidestChanged(widest_);
}

void ListModel::Append(const std::vector<std::string>& texts) {
    LineBlock block;
    size_t bytes = 0;
    for (const std::string& t : texts)
        bytes += t.size();
    block.bytes.reserve(bytes);
    block.sizes.reserve(texts.size() * 2);
    for (const std::string& t : texts)
        block.Add(t);
    Append(std::move(block));
}

void ListModel::Insert(int row, std::string_view text, std::string_view key) {
    if (row < 0 || row > Count())
        row = Count();
    const int widest = widest_;
    beginInsertRows(QModelIndex(), row, row);
    Row r{Store(text, key), uint32_t(text.size()), uint32_t(key.size())};
    // Only the small Row records shift to make room; the stored bytes stay put.
    rows_.insert(rows_.begin() + row, r);
    Measured(r);
    endInsertRows();
    if (widest_ != widest)
        emit WidestChanged(widest_);
}

// With 5 old rows and 3 texts, rows 3 and 4 are removed and 0 to 2 change in place; with 2 old
// rows and 5 texts, 0 and 1 change and 2 to 4 are inserted. The new rows have empty keys.
void ListModel::Replace(const std::vector<std::string>& texts) {
    const int old = Count();
    const int count = int(texts.size());
    std::deque<std::string> oldBlocks;
    oldBlocks.swap(blocks_); // freed once no row points into them
    std::string all;
    size_t bytes = 0;
    for (const std::string& t : texts)
        bytes += t.size();
    all.reserve(bytes);
    for (const std::string& t : texts)
        all.append(t);
    blocks_.push_back(std::move(all));
    const char* p = blocks_.back().data();
    const int widest = widest_;
    widest_ = 0;
    std::vector<Row> fresh;
    fresh.reserve(texts.size());
    for (const std::string& t : texts) {
        fresh.push_back({p, uint32_t(t.size()), 0});
        p += t.size();
        Measured(fresh.back());
    }
    // Until the surplus is gone and the kept rows are overwritten, rows_ still points into
    // oldBlocks, so a view that reads a row during these signals finds its bytes.
    if (count < old) {
        beginRemoveRows(QModelIndex(), count, old - 1);
        rows_.resize(size_t(count));
        endRemoveRows();
    }
    const int kept = std::min(old, count);
    std::copy(fresh.begin(), fresh.begin() + kept, rows_.begin());
    if (kept > 0)
        emit dataChanged(index(0), index(kept - 1));
    if (count > old) {
        beginInsertRows(QModelIndex(), old, count - 1);
        rows_.insert(rows_.end(), fresh.begin() + kept, fresh.end());
        endInsertRows();
    }
    if (widest_ != widest)
        emit WidestChanged(widest_);
}

// Drops only the Row record. Its bytes stay in their block until Clear or Replace, and widest_ is
// unchanged.
void ListModel::Remove(int row) {
    if (row < 0 || row >= Count())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

void ListModel::Clear() {
    // After the last row was removed one by one, blocks may still hold memory, so both containers
    // are checked.
    if (rows_.empty() && blocks_.empty())
        return;
    beginResetModel();
    rows_.clear();
    rows_.shrink_to_fit();
    blocks_.clear();
    endResetModel();
    if (widest_ != 0) {
        widest_ = 0;
        emit WidestChanged(0);
    }
}
