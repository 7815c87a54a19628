// SPDX-License-Identifier: MIT
// The font dialog, the list font and the status colours on the list windows' controls.
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QStringListModel>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <iterator>

#include "core/appstate.h"
#include "listwin/listservices.h"
#include "listwin/listwindow.h"
#include "listwin/resource.h"
#include "pm/presparam.h"

namespace {

QWidget* TopLevelOf(HWND window) {
    auto* w = qobject_cast<QWidget*>(ObjectOfHandle(window));
    return w ? w->window() : nullptr;
}

// The sample is as large as its text in the font it shows (the dialog grows with it), up to
// what the screen can hold.
void FitSample(QLineEdit* sample) {
    QFontMetrics fm(sample->font());
    QStyleOptionFrame o;
    o.initFrom(sample);
    o.lineWidth = sample->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, sample);
    // What the field draws its text in, less the text's own margin of 2 px a side.
    QRect inner = sample->style()->subElementRect(QStyle::SE_LineEditContents, &o, sample);
    const int frameX = sample->width() - inner.width() + 4;
    const int frameY = sample->height() - inner.height();
    // A character's room either side, so that the text does not touch the frame.
    QSize need(fm.horizontalAdvance(sample->text()) + frameX + 2 * fm.averageCharWidth(),
               fm.height() + frameY + 2);
    if (QScreen* s = sample->screen())
        need = need.boundedTo(s->availableGeometry().size() * 3 / 4);
    sample->setMinimumSize(need.expandedTo(sample->minimumSize()));
}

// The dialog's sample shows the program's own preview text, whole.
void SetPreviewText(QFontDialog& dialog, const QString& text) {
    for (QGroupBox* box : dialog.findChildren<QGroupBox*>())
        if (QLineEdit* sample = box->findChild<QLineEdit*>()) {
            sample->setText(text);
            FitSample(sample);
            QObject::connect(&dialog, &QFontDialog::currentFontChanged, sample,
                             [sample] { FitSample(sample); });
            return;
        }
}

// The list font draws the lines' letters and digits: a fixed-pitch face without Latin (a
// colour emoji face calls itself fixed-pitch) is left out of the dialog's families, each time
// the dialog fills them.
void KeepLatinFamilies(QFontDialog& dialog) {
    const QStringList all = QFontDatabase::families();
    for (QListView* view : dialog.findChildren<QListView*>()) {
        auto* model = qobject_cast<QStringListModel*>(view->model());
        const QStringList shown = model ? model->stringList() : QStringList();
        if (!std::any_of(shown.begin(), shown.end(),
                         [&](const QString& f) { return all.contains(f); }))
            continue;
        auto filter = [model] {
            QStringList kept;
            for (const QString& f : model->stringList())
                if (QFontDatabase::writingSystems(f).contains(QFontDatabase::Latin))
                    kept << f;
            if (kept.size() != model->stringList().size())
                model->setStringList(kept);
        };
        filter();
        QObject::connect(model, &QAbstractItemModel::modelReset, &dialog, filter);
        return;
    }
}

} // namespace

bool ChooseFont(HWND owner, uint32_t extraStyle, uint16_t* points, std::string* faceName) {
    // The dialog starts at the text-mode face, as a size in points it can show.
    QFont start = FontFromPresParam("10.System VIO");
    start.setPointSize(std::max(1, QFontInfo(start).pointSize()));
    QFontDialog dialog(start, TopLevelOf(owner));
    dialog.setWindowTitle("Korvane Change Font");
    QFontDialog::FontDialogOptions options = QFontDialog::DontUseNativeDialog;
    if (extraStyle & FNTS_FIXEDWIDTHONLY)
        options |= QFontDialog::MonospacedFonts;
    dialog.setOptions(options);
    if (extraStyle & FNTS_FIXEDWIDTHONLY)
        KeepLatinFamilies(dialog);
    dialog.setCurrentFont(start);
    SetPreviewText(dialog, "Select font and click OK. CANCEL to exit.");
    dialog.move(25, 50);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QFont chosen = dialog.selectedFont();
    int whole = chosen.pointSize() > 0 ? chosen.pointSize() : int(QFontInfo(chosen).pointSizeF());
    if (points)
        *points = uint16_t(std::clamp(whole, 1, 0xFFFF));
    if (faceName)
        *faceName = chosen.family().toStdString();
    return true;
}

void SetListFont(HWND window, uint32_t controlId) {
    if (QWidget* c = WindowFromID(window, controlId))
        c->setFont(FontFromPresParam(SettingText(AppState.Settings.ListFont).c_str()));
}

void ChangeListFont(HWND window, uint32_t headerId, uint32_t listId) {
    uint16_t points = 0;
    std::string face;
    if (!ChooseFont(window, FNTS_FIXEDWIDTHONLY, &points, &face))
        return;
    FormatText(AppState.Settings.ListFont, sizeof AppState.Settings.ListFont, "%hu.%s", points,
               face.c_str());
    SetListFont(window, headerId);
    SetListFont(window, listId);
    ApplyStatusColors(window, listId);
}

void ApplyStatusColors(HWND window, uint32_t controlId) {
    if (std::find(std::begin(ListBoxIds), std::end(ListBoxIds), controlId) !=
            std::end(ListBoxIds) &&
        AppState.Settings.PropagateColors == 0)
        return;
    QWidget* c = WindowFromID(window, controlId);
    if (!c)
        return;
    const QColor bg = ColorFromRgb(AppState.Settings.StatusBg);
    const QColor fg = ColorFromRgb(AppState.Settings.StatusFg);
    QPalette p = c->palette();
    p.setColor(QPalette::Base, bg);
    p.setColor(QPalette::Window, bg);
    p.setColor(QPalette::Text, fg);
    p.setColor(QPalette::WindowText, fg);
    c->setPalette(p);
    c->setAutoFillBackground(true);
}
