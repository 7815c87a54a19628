// SPDX-License-Identifier: MIT
#include "find/find_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyle>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <malloc.h>
#include <utility>

#include "core/appstate.h"
#include "core/messageids.h"
#include "core/messages.h"
#include "core/winutil.h"
#include "find/find_line.h"
#include "find/find_window_actions.h"
#include "find/find_window_ids.h"
#include "find/search_engine.h"
#include "listwin/listservices.h"
#include "listwin/resource.h"
#include "platform/codepage.h"
#include "pm/controls.h"
#include "pm/dialog.h"
#include "pm/menu.h"
#include "services/drivelist.h"

namespace {

const std::vector<MenuTemplateItem> MenuBarItems = ListMenuBar(
    {
        {1, IDM_VIEWLINENUMBERS, MIS_TEXT, "Line ~Numbers"},
        {1, 5808, MIS_TEXT, "A~ttributes"},
        {1, 5809, MIS_TEXT, "Last ~Write Date"},
        {1, 5810, MIS_TEXT, "Last ~Access Date"},
        {1, 5811, MIS_TEXT, "File ~Size"},
        {1, 5812, MIS_TEXT, "File S~lack"},
        {1, IDM_VIEWEAS, MIS_TEXT, "File ~EAs"},
        {1, 0, MIS_SEPARATOR, nullptr},
        {1, IDM_VIEWUPPERCASE, MIS_TEXT, "~Upper Case"},
        {1, IDM_VIEWLOWERCASE, MIS_TEXT, "L~ower Case"},
    },
    {
        {0, IDM_LISTACTION, MIS_TEXT | MIS_SUBMENU, "~Action"},
        {1, IDM_SELECTALL, MIS_TEXT, "Select All"},
        {1, IDM_DESELECTALL, MIS_TEXT, "Deselect All"},
        {1, 0, MIS_SEPARATOR, nullptr},
        {1, IDM_DELETESELECTED, MIS_TEXT, "D~elete Selected"},
        {1, IDM_VIEWSELECTED, MIS_TEXT, "V~iew Selected"},
        {1, IDM_EDITSELECTED, MIS_TEXT, "E~dit Selected"},
        {0, IDM_FINDSTART, MIS_TEXT, "~Start"},
    },
    IDM_FINDHELP);

const MenuTemplateItem PopupItems[] = {
    {0, IDM_SELECTALL, MIS_TEXT, "Select All"},
    {0, IDM_DESELECTALL, MIS_TEXT, "Deselect All"},
    {0, 0, MIS_SEPARATOR, nullptr},
    {0, IDM_DELETESELECTED, MIS_TEXT, "D~elete Selected"},
    {0, IDM_VIEWSELECTED, MIS_TEXT, "V~iew Selected"},
    {0, IDM_EDITSELECTED, MIS_TEXT, "E~dit Selected"},
};

const ListWindowDef FindDef = {
    IDD_FIND,      IDC_FINDHEADER, IDC_FINDLIST,    MenuBarItems.data(), MenuBarItems.size(),
    "KVNFind.Dat", IDM_FINDHELP,   "IDM_HELP_FIND", ListPlaceSlot::Find};

// The dialog's area in dialog units; the criteria sit above the header line (y 85).
constexpr int DialogCx = 271;
constexpr int DialogCy = 176;
constexpr int HeaderY = 85;
constexpr int LineCy = 8;

// The most lines the search thread queues before it waits for the GUI thread to take them:
// the window paces a runaway search. The queued block becomes the list's own storage, so a
// larger batch costs no memory, only fewer thread switches and layouts.
constexpr size_t QueueLimit = 32768;
// How often the GUI thread takes the queued lines while a search runs.
constexpr int DrainIntervalMs = 100;

// The criteria above the list, as the dialog template places them. The drive box (1907) is
// made apart: the templates know no combo box.
const DialogControl Criteria[] = {
    {ControlKind::Entry, IDC_FINDPATTERN, "", 67, 138, 66, 8},
    {ControlKind::Static, 0, "Drive:", 9, 148, 27, 8},
    {ControlKind::Static, 0, "File Pattern:", 9, 136, 54, 8},
    {ControlKind::Static, 0, "Last Write", 9, 124, 48, 8},
    {ControlKind::Static, 0, ">", 67, 124, 8, 8},
    {ControlKind::Entry, IDC_FINDLASTWRITE, "", 79, 126, 31, 8},
    {ControlKind::Static, 0, "Days", 114, 125, 20, 9},
    {ControlKind::Static, 0, "Last Access", 9, 112, 54, 8},
    {ControlKind::Static, 0, ">", 67, 112, 8, 8},
    {ControlKind::Entry, IDC_FINDLASTACCESS, "", 79, 114, 31, 8},
    {ControlKind::Static, 0, "Days", 114, 113, 20, 9},
    {ControlKind::Static, 0, "File Size", 9, 100, 40, 8},
    {ControlKind::Static, 0, ">", 67, 101, 8, 8},
    {ControlKind::Entry, IDC_FINDMINSIZE, "", 79, 102, 31, 8},
    {ControlKind::Static, 0, "Kb", 114, 101, 20, 9},
    {ControlKind::GroupBox, IDC_FINDCRITERIA, "", 4, 97, 138, 68},
    {ControlKind::CheckBox, IDC_FINDOS2WIN, "OS2/Win", 150, 150, 52, 10},
    {ControlKind::CheckBox, IDC_FIND32BIT, "32-bit", 150, 140, 50, 10},
    {ControlKind::CheckBox, IDC_FINDOPENED, "Opened", 150, 130, 50, 10},
    {ControlKind::CheckBox, IDC_FINDDOS, "DOS", 150, 120, 51, 10},
    {ControlKind::GroupBox, IDC_FINDTYPES, "", 145, 97, 58, 68},
    {ControlKind::GroupBox, 0, "", 202, 97, 63, 68},
    {ControlKind::CheckBox, IDC_FINDHIDDEN, "Hidden", 208, 150, 54, 10},
    {ControlKind::CheckBox, IDC_FINDSYSTEM, "System", 208, 140, 53, 10},
    {ControlKind::CheckBox, IDC_FINDREADONLY, "Read Only", 208, 130, 55, 10},
    {ControlKind::CheckBox, IDC_FINDARCHIVE, "Archive", 208, 120, 54, 10},
    {ControlKind::CheckBox, IDC_FINDDIRECTORY, "Directory", 208, 110, 54, 10},
};

// The check boxes and the bit each one shows.
struct FilterBox {
    uint32_t id;
    int32_t bit;
    bool attr; // AttrFilter, else FindFilters
};
constexpr FilterBox FilterBoxes[] = {
    {IDC_FINDOS2WIN, FindOs2Win, false},
    {IDC_FIND32BIT, Find32Bit, false},
    {IDC_FINDDOS, FindDos, false},
    {IDC_FINDOPENED, FindOpened, false},
    {IDC_FINDARCHIVE, FILE_ARCHIVED, true},
    {IDC_FINDSYSTEM, FILE_SYSTEM, true},
    {IDC_FINDREADONLY, FILE_READONLY, true},
    {IDC_FINDHIDDEN, FILE_HIDDEN, true},
    {IDC_FINDDIRECTORY, FILE_DIRECTORY, true},
};

// The View items 5807 to 5815 and their FindView bits.
int32_t ViewBit(uint32_t id) {
    if (id >= IDM_VIEWLINENUMBERS && id <= IDM_VIEWEAS)
        return int32_t(1) << (id - IDM_VIEWLINENUMBERS);
    if (id == IDM_VIEWUPPERCASE)
        return ViewUpperCase;
    if (id == IDM_VIEWLOWERCASE)
        return ViewLowerCase;
    return 0;
}

QString Text(const std::string& cp437) {
    return QString::fromStdString(Cp437ToUtf8(cp437));
}

// At most `limit` bytes of the text in UTF-8, never ending inside a character.
std::string Utf8Cut(const QString& text, size_t limit) {
    std::string s = text.toStdString();
    if (s.size() <= limit)
        return s;
    size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return s.substr(0, n);
}

// The line ends in the path as the line shows it (folded, of the same length): the row keeps
// the columns before it and the exact path.
std::string_view ColumnsOf(const std::string& line, const std::string& path) {
    return std::string_view(line).substr(0, line.size() >= path.size() ? line.size() - path.size()
                                                                       : line.size());
}

void SetPattern(FindRecord& record, const std::string& pattern) {
    const size_t n = std::min(pattern.size(), sizeof record.Pattern - 1);
    std::memcpy(record.Pattern, pattern.data(), n);
    record.Pattern[n] = 0;
}

} // namespace

FindRecord& FindRecordOfRun() {
    static FindRecord* record = new FindRecord; // never released: it outlives every window
    return *record;
}

FindWindow::FindWindow() : ListWindow(FindDef), record_(FindRecordOfRun()) {
    AppState.HwndFind = Handle();
    WaitPointer wait;
    SetTitleText("Korvane Fast Find");
    List()->setSelectionMode(QAbstractItemView::MultiSelection);
    List()->Lines()->SetPresenter(
        [this](std::string_view columns, std::string_view path) {
            return FindRowText(columns, path, listView_);
        },
        FindRowWidth);
    BuildCriteria();
    OpenListWindow();
    SetListFont(Handle(), IDC_FINDDRIVE);
    SetListFont(Handle(), IDC_FINDSTATUS);
    popup_ = WinLoadMenu(this, PopupItems, std::size(PopupItems));
    if (QMenu* view = SubmenuOf(Menu(), IDM_LISTVIEW))
        view->installEventFilter(this);
    List()->viewport()->installEventFilter(this);
    List()->installEventFilter(this);

    // A row keeps its columns as its text and the entry's path and host place as its key.
    record_.Lines = [this](const std::string& line, const std::string& path,
                           const FindHostEntry& host) {
        const std::string key = FindRowKey(path, host);
        if (QThread::currentThread() == thread())
            return TakeLine(ColumnsOf(line, path), key);
        return QueueLine(ColumnsOf(line, path), key);
    };
    // Lines reach the list in batches: one layout and repaint a batch rather than a line.
    drainTimer_.setInterval(DrainIntervalMs);
    connect(&drainTimer_, &QTimer::timeout, this, [this] { DrainLines(); });
    record_.Done = {}; // the search's worker hands the result over
    record_.DirCount = record_.FileCount = 0;
    record_.EaBytes = record_.AllocBytes = record_.FileBytes = record_.SlackBytes = 0;

    const DriveList drives = FillDriveList(AppState.Settings.DisplayFloppies != 0);
    for (const std::string& line : drives.lines)
        drives_->addItem(Text(line));
    if (!drives.lines.empty())
        drives_->setCurrentIndex(int(drives.selected));
    record_.Drive = drives.letter;
    auto* pattern = qobject_cast<QLineEdit*>(Control(IDC_FINDPATTERN));
    pattern->setMaxLength(64);
    pattern->setText(QString::fromUtf8(record_.Pattern));
    const uint16_t numbers[] = {record_.LastWriteDays, record_.LastAccessDays, record_.MinSizeKb};
    for (uint32_t i = 0; i < 3; ++i) {
        auto* field = qobject_cast<QLineEdit*>(Control(IDC_FINDLASTWRITE + i));
        field->setMaxLength(5);
        field->setText(QString::number(numbers[i]));
    }
    RefreshControls();
    FitUnits();

    switchEntry_ = AddSwitchEntry(Handle(), "Korvane Find");
    // The criteria, the header of every column, twenty rows and the status line.
    SetHeaderText(FindHeaderLine(0x7F).c_str());
    const int above = MenuBar()->sizeHint().height() + int((DialogCy - HeaderY) * unitY_ + 0.5) +
                      Header()->sizeHint().height();
    const int below = std::max(Control(IDC_FINDSTATUS)->sizeHint().height(), int(LineCy * unitY_));
    QSize size = OpeningSize(20, above, below);
    size.setWidth(std::max(size.width(), int(DialogCx * unitX_ + 0.5)));
    SetHeaderText("");
    const bool placed = RestorePlace(size);
    LayoutFind();
    if (!placed)
        PlaceAtPointer(Handle());
    show();
    ready_ = true;
}

FindWindow::~FindWindow() {
    Destroyed();
    // Ends the search (see StartOrStop) and joins it. Lines still queued go with the window,
    // unread.
    search_.reset();
    record_.Lines = {};
    record_.Done = {};
}

void FindWindow::Destroyed() {
    if (AppState.HwndFind == Handle())
        AppState.HwndFind = 0;
    ready_ = false;
    record_.SearchRunning = 0;
    if (switchEntry_) {
        WinRemoveSwitchEntry(switchEntry_);
        switchEntry_ = 0;
    }
}

// An entry field's frame lies around the text rectangle the template gives it.
namespace {
int EntryMargin(const QWidget* w) {
    return w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w) + 1;
}

// Where the drive box's drop-down part ends and the File Pattern field begins.
constexpr int DriveBoxTop = 124 + 35, PatternTop = 138 + 8, DriveBoxCx = 70;
} // namespace

void FindWindow::BuildCriteria() {
    for (const DialogControl& c : Criteria) {
        QWidget* w = nullptr;
        const uint32_t id = c.id;
        switch (c.kind) {
        case ControlKind::Entry: {
            auto* e = new QLineEdit(this);
            connect(e, &QLineEdit::textChanged, this, [this, id] { Notify(id); });
            w = e;
            break;
        }
        case ControlKind::CheckBox: {
            // The window sets the state from the bits after each click.
            auto* b = new PmManualCheckBox(MenuText(c.text), this);
            connect(b, &QCheckBox::clicked, this, [this, id] { Notify(id); });
            w = b;
            break;
        }
        case ControlKind::GroupBox:
            w = new QGroupBox(this);
            break;
        default: {
            auto* l = new QLabel(MenuText(c.text), this);
            l->setTextFormat(Qt::PlainText);
            w = l;
            break;
        }
        }
        w->setProperty("dialogRect", QRect(c.x, c.y, c.cx, c.cy));
        if (id != 0) {
            w->setObjectName(QString::number(id));
            controls_.insert(id, w);
        }
        if (c.kind == ControlKind::GroupBox)
            w->lower();
    }
    drives_ = new QComboBox(this);
    drives_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    drives_->setObjectName(QString::number(IDC_FINDDRIVE));
    drives_->setProperty("dialogRect", QRect(65, 124, DriveBoxCx, DriveBoxTop - 124));
    controls_.insert(IDC_FINDDRIVE, drives_);
    connect(drives_, &QComboBox::currentTextChanged, this, [this] { Notify(IDC_FINDDRIVE); });

    auto* status = new QLabel(this);
    status->setObjectName(QString::number(IDC_FINDSTATUS));
    status->setTextFormat(Qt::PlainText);
    controls_.insert(IDC_FINDSTATUS, status);
}

// A dialog unit from the window's font, grown until each criterion's text fits its place: an
// entry field its font's line, the drive box (in the list font) its widest line, between its
// top and the File Pattern field below it.
void FindWindow::FitUnits() {
    QFontMetrics fm(font());
    unitX_ = fm.averageCharWidth() / 4.0;
    unitY_ = fm.height() / 8.0;
    for (const DialogControl& c : Criteria)
        if (c.kind == ControlKind::Entry) {
            QWidget* e = Control(c.id);
            const int frame = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e);
            const int need = e->fontMetrics().height() + 2 * frame - 2 * EntryMargin(e);
            unitY_ = std::max(unitY_, need / double(c.cy));
        }
    const QSize box = drives_->sizeHint();
    const int margin = EntryMargin(Control(IDC_FINDPATTERN));
    unitY_ = std::max(unitY_, (box.height() + margin + 1) / double(DriveBoxTop - PatternTop));
    unitX_ = std::max(unitX_, box.width() / double(DriveBoxCx));
    unitX_ = std::ceil(unitX_ * 64) / 64;
    unitY_ = std::ceil(unitY_ * 64) / 64;
}

// The criteria keep their places in dialog units under the menu bar; the header follows
// them, the status line keeps the bottom, the list takes what is left.
void FindWindow::LayoutFind() {
    const int top = MenuBar()->sizeHint().height();
    MenuBar()->setGeometry(0, 0, width(), top);
    auto rect = [&](const QRect& r) {
        return QRect(int(r.x() * unitX_ + 0.5),
                     top + int((DialogCy - r.y() - r.height()) * unitY_ + 0.5),
                     int(r.width() * unitX_ + 0.5), int(r.height() * unitY_ + 0.5));
    };
    // Every control with a place, labels and frames without an id too.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QRect r = w->property("dialogRect").toRect();
        if (r.isNull())
            continue;
        QRect g = rect(r);
        if (w == drives_) // a drop-down list: its entry part at the top of its rectangle
            g.setHeight(drives_->sizeHint().height());
        else if (qobject_cast<QLineEdit*>(w))
            g.adjust(-EntryMargin(w), -EntryMargin(w), EntryMargin(w), EntryMargin(w));
        w->setGeometry(g);
    }
    const int headerTop = top + int((DialogCy - HeaderY - LineCy) * unitY_ + 0.5);
    const int headerH = std::max(Header()->sizeHint().height(), int(LineCy * unitY_ + 0.5));
    PlaceHeader(QRect(2, headerTop, std::max(0, width() - 2), headerH));
    QWidget* status = Control(IDC_FINDSTATUS);
    const int statusH = std::max(status->sizeHint().height(), int(LineCy * unitY_ + 0.5));
    status->setGeometry(2, height() - statusH, std::max(0, width() - 2), statusH);
    const int listTop = headerTop + headerH;
    List()->setGeometry(0, listTop, width(), std::max(0, height() - statusH - listTop));
}

QStringList FindWindow::ExportNotes() const {
    QStringList notes;
    if (skipped_.empty())
        return notes;
    notes << QString::fromLatin1(skipped_.size() == 1 ? "Directory that could not be read:"
                                                      : "Directories that could not be read:");
    for (const std::string& dir : skipped_)
        notes << QString::fromStdString(HostTextForDisplay(dir));
    return notes;
}

QString FindWindow::StatusText() const {
    return static_cast<QLabel*>(Control(IDC_FINDSTATUS))->text();
}

void FindWindow::SetStatus(const std::string& cp437) {
    static_cast<QLabel*>(Control(IDC_FINDSTATUS))->setText(Text(cp437));
}

void FindWindow::RefreshControls() {
    const bool running = record_.SearchRunning != 0;
    const bool files = fileCount_ != 0;
    for (uint32_t id : {IDM_LISTFILE, IDM_LISTEDIT, IDM_LISTACTION})
        MenuEnableItem(Menu(), id, files);
    MenuEnableItem(Menu(), IDM_LISTVIEW, !running);
    MenuEnableItem(Menu(), IDM_FINDSTART, !stopping_);
    for (uint32_t id = IDC_FINDOS2WIN; id <= IDC_FINDDIRECTORY; ++id)
        if (QWidget* w = Control(id))
            w->setEnabled(!running);
    const int32_t view = AppState.Settings.FindView;
    for (uint32_t id = IDM_VIEWLINENUMBERS; id <= IDM_VIEWLOWERCASE; ++id) {
        if (QAction* a = MenuItemById(Menu(), id)) {
            a->setCheckable(true);
            a->setChecked(view & ViewBit(id));
        }
    }
    for (const FilterBox& f : FilterBoxes) {
        const int32_t bits = f.attr ? record_.AttrFilter : AppState.Settings.FindFilters;
        static_cast<QCheckBox*>(Control(f.id))->setChecked(bits & f.bit);
    }
}

void FindWindow::Notify(uint32_t id) {
    if (!ready_)
        return;
    SettingsRecord& s = AppState.Settings;
    for (const FilterBox& f : FilterBoxes) {
        if (f.id != id)
            continue;
        // FindFilters lies unaligned in the packed record: no reference to it.
        const int32_t bits = (f.attr ? record_.AttrFilter : s.FindFilters) ^ f.bit;
        if (f.attr)
            record_.AttrFilter = bits;
        else
            s.FindFilters = bits;
        if (!f.attr && (bits & f.bit)) {
            if (f.bit == FindOpened) {
                SetStatus("This option causes considerable overhead. Use selectively.");
            } else {
                SetStatus("This option causes some overhead. Use selectively.");
                const std::string suggested = SuggestedPattern(record_.Pattern);
                if (suggested != record_.Pattern) {
                    SetPattern(record_, suggested);
                    qobject_cast<QLineEdit*>(Control(IDC_FINDPATTERN))
                        ->setText(QString::fromStdString(suggested));
                }
            }
        }
        RefreshControls();
        return;
    }
    if (id == IDC_FINDDRIVE) {
        const std::string text = drives_->currentText().left(32).toStdString();
        record_.Drive = text.empty() ? 0 : text[0];
    } else if (id == IDC_FINDPATTERN) {
        SetPattern(record_, Utf8Cut(qobject_cast<QLineEdit*>(Control(id))->text(), 64));
    } else if (id >= IDC_FINDLASTWRITE && id <= IDC_FINDMINSIZE) {
        const std::string text =
            qobject_cast<QLineEdit*>(Control(id))->text().left(5).toStdString();
        const uint16_t value = FieldNumber(text.c_str());
        (id == IDC_FINDLASTWRITE    ? record_.LastWriteDays
         : id == IDC_FINDLASTACCESS ? record_.LastAccessDays
                                    : record_.MinSizeKb) = value;
    }
    RefreshControls();
}

int FindWindow::TakeLine(std::string_view columns, const std::string& key) {
    List()->Lines()->Insert(LIT_END, columns, key);
    return 0;
}

// On the search thread: queues the line and returns at once while the queue has room.
int FindWindow::QueueLine(std::string_view columns, const std::string& key) {
    std::unique_lock<std::mutex> lock(handover_);
    // The wait is the handover's own, not the event loop's, so a window destroyed mid-search
    // never has to pump events to let the search finish.
    drained_.wait(lock, [this] { return dropLines_ || queued_.Count() < QueueLimit; });
    if (dropLines_)
        return int(FindListFull);
    queued_.Add(columns, key);
    // The first line is shown at once; a full queue is taken without waiting for the timer.
    const bool first = std::exchange(firstLine_, false);
    const bool now = first || queued_.Count() >= QueueLimit;
    if (now && !drainPosted_) {
        drainPosted_ = true;
        QMetaObject::invokeMethod(
            this, [this] { DrainLines(); }, Qt::QueuedConnection);
    }
    // The walk goes on once the first line is in the list: a stop or close asked for on it
    // is seen before the walk has gone further.
    if (first)
        drained_.wait(lock, [this] { return dropLines_ || queued_.Empty(); });
    return 0;
}

// On the GUI thread: adds every queued line to the list, updates paused meanwhile, then lets
// a waiting search go on (after the lines are in, so a stop or close asked for on one of them
// is seen before the search walks much further).
void FindWindow::DrainLines() {
    if (draining_)
        return; // a nested event loop inside a drain: the outer one keeps the order
    LineBlock batch;
    {
        std::lock_guard<std::mutex> g(handover_);
        std::swap(batch, queued_);
        drainPosted_ = false;
    }
    if (!batch.Empty()) {
        draining_ = true;
        List()->Lines()->Append(std::move(batch)); // one insertion for the whole batch
        draining_ = false;
    }
    drained_.notify_all();
}

void FindWindow::StartOrStop() {
    if (record_.SearchRunning) {
        record_.SearchRunning = 0; // the search stops at its next check
        stopping_ = true;
        return;
    }
    if (search_)
        return; // a stopped search that has not ended yet
    PrepareFindSearch(record_);
    MenuSetItemText(Menu(), IDM_FINDSTART, "~Stop");
    List()->DeleteAll();
    listView_ = record_.FindView;
    skipped_.clear();
    fileCount_ = 0;
    SetHeaderText(FindHeaderLine(record_.FindView).c_str());
    char text[BoxTextSize];
    std::snprintf(text, sizeof text, "Searching for \"%s\".  Select \"Stop\" to cancel.",
                  record_.Pattern);
    static_cast<QLabel*>(Control(IDC_FINDSTATUS))->setText(QString::fromUtf8(text));
    {
        std::lock_guard<std::mutex> g(handover_);
        queued_ = LineBlock();
        firstLine_ = true;
        dropLines_ = false;
    }
    drainTimer_.start();
    // Ending the worker ends the search: told to stop, and released with a refusal if it
    // waits for room in the queue.
    search_ = std::make_unique<Worker>(Poster(), [this] {
        record_.SearchRunning = 0;
        {
            std::lock_guard<std::mutex> g(handover_);
            dropLines_ = true;
        }
        drained_.notify_all();
    });
    WorkRequest search;
    search.work = [this](const WorkToken&) {
        const int32_t result = RunFindSearch(record_);
        return GuiContinuation(
            [this, result] { WindowProc(UM_FINDDONE, MPARAM(uint32_t(result)), 0); });
    };
    search_->Submit(std::move(search));
}

void FindWindow::SearchDone(int32_t result) {
    search_.reset(); // its last act was the post
    drainTimer_.stop();
    DrainLines(); // the last lines, so the list and the totals agree
    record_.SearchRunning = 0;
    stopping_ = false;
    MenuSetItemText(Menu(), IDM_FINDSTART, "~Start");
    fileCount_ = record_.FileCount;
    skipped_ = record_.SkippedDirs;
    std::sort(skipped_.begin(), skipped_.end()); // named in path order, not the walk's
    // The walk's buffers and the queue's spent blocks are free now, spread over the search
    // thread's heap: handed back, they leave the process about 60 bytes a line smaller (a few
    // milliseconds, once a search).
    malloc_trim(0);
    if (closePending_) {
        EndListWindow();
        return;
    }
    SetStatus(FindTotalsText(record_));
    RefreshControls();
    if (result == 0)
        QApplication::beep();
    else if (result == FindListFull)
        ShowMessage(Handle(),
                    "Too many files. Please narrow search.\n\n%lu files have been collected.",
                    static_cast<unsigned long>(record_.FileCount));
    else
        ShowError(Handle(), APIRET(result), "While searching drive %c:", record_.Drive);
    emit SearchEnded(result);
}

bool FindWindow::CheckList(bool needSelection) {
    if (fileCount_ == 0) {
        ShowMessage(Handle(), "No file(s) in list.");
        return false;
    }
    if (needSelection && List()->QuerySelection(LIT_NONE) == LIT_NONE) {
        ShowMessage(Handle(), "No file(s) selected in list.");
        return false;
    }
    return true;
}

bool FindWindow::Command(uint32_t id) {
    SettingsRecord& s = AppState.Settings;
    if (const int32_t bit = ViewBit(id)) {
        s.FindView ^= bit;
        if (id == IDM_VIEWUPPERCASE && (s.FindView & ViewUpperCase))
            s.FindView &= ~ViewLowerCase;
        if (id == IDM_VIEWLOWERCASE && (s.FindView & ViewLowerCase))
            s.FindView &= ~ViewUpperCase;
        SetStatus("Select \"Start\" to refresh list.");
        return true;
    }
    switch (id) {
    case IDM_FINDSTART:
        StartOrStop();
        return true;
    case IDM_SELECTALL:
    case IDM_DESELECTALL:
        if (CheckList(false)) {
            WaitPointer wait;
            if (id == IDM_SELECTALL)
                List()->selectAll();
            else
                List()->clearSelection();
        }
        return true;
    case IDM_DELETESELECTED:
        if (CheckList(true) && ConfirmBox(Handle(), "OK to delete file(s) ?\n\n") == MBID_OK) {
            const uint16_t deleted = DeleteSelected(Handle(), List());
            char text[64];
            std::snprintf(text, sizeof text, "%hu files deleted.", deleted);
            SetStatus(text);
        }
        return true;
    case IDM_VIEWSELECTED:
    case IDM_EDITSELECTED:
        if (CheckList(true))
            RunOnSelected(List(),
                          SettingText(id == IDM_VIEWSELECTED ? s.ViewerPath : s.EditorPath));
        return true;
    default:
        return false;
    }
}

MRESULT FindWindow::WindowProc(uint32_t msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_COMMAND:
        if (Command(uint32_t(mp1)))
            RefreshControls();
        else
            ListWindow::WindowProc(msg, mp1, mp2);
        return 0;
    case UM_FINDDONE:
        SearchDone(int32_t(uint32_t(mp1)));
        return 0;
    case UM_FONTCHANGED:
        ListWindow::WindowProc(msg, mp1, mp2);
        SetListFont(Handle(), IDC_FINDDRIVE);
        SetListFont(Handle(), IDC_FINDSTATUS);
        FitUnits();
        LayoutFind();
        return 0;
    case UM_LAYOUT:
        LayoutFind();
        return 0;
    case WM_CLOSE:
        if (search_) {
            // The window goes once the search, told to stop, has ended.
            record_.SearchRunning = 0;
            stopping_ = true;
            closePending_ = true;
            hide();
            return 0;
        }
        EndListWindow();
        return 0;
    case WM_DESTROY:
        Destroyed();
        return 0;
    default:
        return ListWindow::WindowProc(msg, mp1, mp2);
    }
}

void FindWindow::CancelClose() {
    closePending_ = false;
}

void FindWindow::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !record_.SearchRunning &&
        !search_) {
        WinPostMsg(Handle(), WM_COMMAND, IDM_FINDSTART);
        return;
    }
    ListWindow::keyPressEvent(e);
}

bool FindWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == List()->viewport()) {
        if (e->type() == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            WinPostMsg(Handle(), WM_COMMAND, IDM_VIEWSELECTED);
        } else if (e->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
            WinPopupMenu(this, popup_, mapFromGlobal(QCursor::pos()), 0);
        }
    } else if (watched == List()) {
        if (e->type() == QEvent::ContextMenu &&
            static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard) {
            WinPopupMenu(this, popup_, List()->mapTo(this, QPoint(0, 0)), 0);
            return true;
        }
    } else if (auto* menu = qobject_cast<QMenu*>(watched)) {
        // The column and case items keep the View menu open, so several can be set in turn.
        if (e->type() == QEvent::MouseButtonRelease) {
            QAction* a = menu->actionAt(static_cast<QMouseEvent*>(e)->position().toPoint());
            if (a && a->isEnabled() && ViewBit(a->data().toUInt())) {
                a->trigger();
                return true;
            }
        }
    }
    return ListWindow::eventFilter(watched, e);
}

HWND OpenFindWindow() {
    if (HWND open = AppState.HwndFind) {
        if (auto* w = qobject_cast<FindWindow*>(ObjectOfHandle(open))) {
            w->CancelClose();
            w->showNormal();
            w->raise();
            w->activateWindow();
        }
        return open;
    }
    return (new FindWindow())->Handle();
}
