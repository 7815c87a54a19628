// SPDX-License-Identifier: MIT
// The list box of the list windows: a view on a ListModel with rows of one height in the
// list font, as wide as the widest row, and the list box operations the windows are written
// with (insert at the first or last place, query a row's text, select, delete).
#pragma once
#include <QListView>
#include <string>
#include <string_view>

#include "listwin/listmodel.h"
#include "pm/dialog.h" // LIT_NONE (no row)

class ListView : public QListView {
    Q_OBJECT
  public:
    explicit ListView(QWidget* parent);

    ListModel* Lines() const { return model_; }

    int ItemCount() const { return model_->Count(); }
    // The row as shown (UTF-8).
    std::string ItemText(int row) const;
    void SelectItem(int row, bool select = true);
    // The first selected row after `after` (LIT_NONE: from the first), LIT_NONE when none.
    int QuerySelection(int after = LIT_NONE) const;
    void DeleteItem(int row) { model_->Remove(row); }
    void DeleteAll() { model_->Clear(); }
    // The row with the highlight (the current row, selected), LIT_NONE when none.
    int Highlighted() const;
    // Puts the highlight on one row alone (LIT_NONE: on none), without scrolling.
    void Highlight(int row);
    // The height of one row in the current font.
    int RowHeight() const;

  protected:
    void changeEvent(QEvent* e) override;

  private:
    void Relayout();

    ListModel* model_;
};
