// SPDX-License-Identifier: MIT
#include "listwin/listview.h"

#include <QEvent>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>

namespace {

constexpr int TextMargin = 3; // either side of a row's text

// Every row is as high as a line of the font and as wide as the widest row: the view asks
// for one row's size (uniform sizes) and scrolls sideways over the widest.
class RowDelegate : public QStyledItemDelegate {
  public:
    RowDelegate(ListModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}
    // The width is an estimate in units of the letter X: a widest row of 40 characters at 8 pixels
    // gives 40 * 8 + 6 = 326. The index is ignored, which is what lets the view ask once for all
    // rows.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const QFontMetrics fm(option.font);
        return QSize(model_->Widest() * fm.horizontalAdvance(QLatin1Char('X')) + 2 * TextMargin,
                     fm.height());
    }

  private:
    ListModel* model_;
};

} // namespace

// The model and the delegate are children of the view and go with it. A wider row travels from the
// model's WidestChanged through Relayout to the delegate's sizeHint, which reads Widest again.
ListView::ListView(QWidget* parent) : QListView(parent), model_(new ListModel(this)) {
    setModel(model_);
    setItemDelegate(new RowDelegate(model_, this));
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(model_, &ListModel::WidestChanged, this, [this] { Relayout(); });
}

// The size of the rows changed: the view measures them again.
void ListView::Relayout() {
    // The layout is delayed, so several changes in a row can share one pass.
    scheduleDelayedItemsLayout();
}

void ListView::changeEvent(QEvent* e) {
    QListView::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        Relayout();
}

std::string ListView::ItemText(int row) const {
    if (row < 0 || row >= ItemCount())
        return {};
    // Goes through the presenter, so this is the text on the screen, which may differ from the
    // stored bytes.
    return model_->Shown(row).toStdString();
}

// Adds or takes away this row alone: other selected rows and the current row are left as they are.
void ListView::SelectItem(int row, bool select) {
    if (row < 0 || row >= ItemCount())
        return;
    selectionModel()->select(model_->index(row),
                             select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

// The ranges come in no set order, so all are looked at and the lowest match wins. With rows 2-4
// and 7-9 selected, after = 3 gives 4, and after = 4 gives 7 because the first range is used up.
int ListView::QuerySelection(int after) const {
    const QItemSelection selection = selectionModel()->selection();
    int best = LIT_NONE;
    for (const QItemSelectionRange& range : selection) {
        int first = range.top();
        if (first <= after)
            first = after + 1;
        if (first <= range.bottom() && (best == LIT_NONE || first < best))
            best = first;
    }
    return best;
}

int ListView::Highlighted() const {
    const QModelIndex current = currentIndex();
    // The current row can be unselected, for example after SelectItem(row, false); then it does
    // not count as highlighted.
    if (!current.isValid() || !selectionModel()->isSelected(current))
        return LIT_NONE;
    return current.row();
}

void ListView::Highlight(int row) {
    if (row < 0 || row >= ItemCount()) {
        selectionModel()->clear();
        return;
    }
    selectionModel()->setCurrentIndex(model_->index(row), QItemSelectionModel::ClearAndSelect);
}

// Must agree with the height in the delegate's sizeHint, since windows work out their opening
// height from it.
int ListView::RowHeight() const {
    return QFontMetrics(font()).height();
}
