// SPDX-License-Identifier: MIT
// The one list model behind every list window: rows of text kept once each, in blocks of
// bytes (no object per row), inserted in bulk with one insertion a batch. A row's stored text
// becomes what the list shows through the model's presenter, read only for the rows painted
// or exported; its key (Fast Find's exact path) is kept beside it for acting on the row.
#pragma once
#include <QAbstractListModel>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "listwin/lineblock.h"

class ListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    // The shown text of a row from its stored text and key.
    using Presenter = std::function<QString(std::string_view text, std::string_view key)>;
    // The characters the shown text takes (for the row width); a guess from the bytes is enough.
    using Measure = std::function<int(std::string_view text, std::string_view key)>;

    explicit ListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Stored text is shown as UTF-8 unless a presenter says otherwise.
    void SetPresenter(Presenter present, Measure measure);

    int Count() const { return static_cast<int>(rows_.size()); }
    std::string_view Text(int row) const;
    std::string_view Key(int row) const;
    QString Shown(int row) const;
    // The characters of the widest row so far.
    int Widest() const { return widest_; }

    // Appends every line of the block at the end, in its order, as one insertion.
    void Append(LineBlock&& block);
    void Append(const std::vector<std::string>& texts);
    // Inserts one row before `row` (the end when row is out of range).
    void Insert(int row, std::string_view text, std::string_view key = {});
    // The rows become texts: rows that stay keep their places (changed in place), the surplus
    // is removed or the missing appended.
    void Replace(const std::vector<std::string>& texts);
    void Remove(int row);
    void Clear();

  signals:
    void WidestChanged(int characters);

  private:
    struct Row {
        const char* at;
        uint32_t textSize;
        uint32_t keySize;
    };
    // Room for one line in a block that will not move.
    const char* Store(std::string_view text, std::string_view key);
    void Measured(const Row& row);

    std::deque<std::string> blocks_; // a block's buffer never grows once rows point into it
    std::vector<Row> rows_;
    Presenter present_;
    Measure measure_;
    int widest_ = 0;
};
