// SPDX-License-Identifier: MIT
// Every dialog built from a template, the message boxes and the Fast Find window show their
// texts whole: at the default font and with the user's fonts (and the dialog font) at
// "12.System VIO", each text of a control fits the rectangle the control has on the screen,
// no two controls overlap, no group frame runs through a control, and the title fits the
// title bar.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSizeGrip>
#include <QStyleOption>
#include <cstdlib>

#include "core/appstate.h"
#include "find/find_window.h"
#include "gui_fixture.h"
#include "listwin/listservices.h"
#include "listwin/resource.h"
#include "pm/controls.h"
#include "pm/dialog.h"
#include "pm/msgbox.h"
#include "pm/presparam.h"
#include "pm/window.h"
#include "shell/configdlg.h"
#include "shell/optionsdlg.h"
#include "shell/prodinfo.h"
#include "shell/settings.h"
#include "utility/fastformat_dlg.h"
#include "utility/paramprompt.h"
#include "utility/pmaint.h"
#include "utility/smalldialogs.h"

namespace {

// Drops a lone ampersand and turns a doubled one into a single one: "&File" becomes "File" and
// "A&&B" becomes "A&B", because only the second of the two is not followed by another.
QString Plain(QString text) {
    // A mnemonic marker takes no room.
    return text.remove(QRegularExpression("&(?!&)"));
}

// What a window manager's title bar needs beside the text: the icon and up to five buttons,
// each about a line and a half of the title font wide with its spacing (openbox's default
// layout of icon and three buttons cut "Drive List" short with 96 px).
int TitleWidth(const QString& title) {
    QFont f = QApplication::font();
    f.setBold(true);
    const QFontMetrics fm(f);
    return fm.horizontalAdvance(title) + std::max(128, 6 * fm.height() * 5 / 4);
}

QString Where(QWidget* w) {
    return QString("%1 '%2' (%3x%4)")
        .arg(w->metaObject()->className(), w->objectName())
        .arg(w->width())
        .arg(w->height());
}

// Where a control draws: check boxes, radio buttons and labels draw their line in the middle
// of their rectangle, the rest all of it.
QRect Drawn(QWidget* w) {
    // The geometry is in the parent's coordinates, the same system the group frame is moved into
    // before the two are compared.
    QRect r = w->geometry();
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) || qobject_cast<QLabel*>(w)) {
        int h = std::max(QFontMetrics(w->font()).height(),
                         w->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, w));
        // The line never grows beyond the control. A label 20 high at y 10 with a 14 pixel line
        // gives a rectangle at y 13, since (20 - 14) / 2 is 3.
        h = std::min(h, r.height());
        r = QRect(r.x(), r.y() + (r.height() - h) / 2, r.width(), h);
    }
    return r;
}

// Where a control puts ink: a label its text where its alignment puts it, a check box or a
// radio button its indicator and its text, the rest all of its rectangle.
QRect Ink(QWidget* w) {
    QRect r = Drawn(w);
    QFontMetrics fm(w->font());
    if (auto* l = qobject_cast<QLabel*>(w)) {
        QSize text = fm.size(0, Plain(l->text()));
        return QStyle::alignedRect(l->layoutDirection(), l->alignment(),
                                   text.boundedTo(l->contentsRect().size()),
                                   l->contentsRect().translated(l->pos()));
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w);
        b && (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))) {
        int indicator = w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
                        w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
        r.setWidth(std::min(r.width(), indicator + fm.horizontalAdvance(Plain(b->text())) + 4));
    }
    return r;
}

// The texts of one window that do not fit, each with what it is.
QStringList Misfits(QWidget* window) {
    QStringList out;
    auto check = [&](QWidget* w, const QString& text, int room, int height, int roomHeight) {
        QFontMetrics fm(w->font());
        int need = 0;
        for (const QString& line : Plain(text).split('\n'))
            need = std::max(need, fm.horizontalAdvance(line));
        if (need > room || height > roomHeight)
            out << QString("%1: \"%2\" needs %3x%4, has %5x%6")
                       .arg(Where(w), text)
                       .arg(need)
                       .arg(height)
                       .arg(room)
                       .arg(roomHeight);
    };
    if (TitleWidth(window->windowTitle()) > window->width())
        out << QString("title \"%1\" needs %2, window is %3")
                   .arg(window->windowTitle())
                   .arg(TitleWidth(window->windowTitle()))
                   .arg(window->width());
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        // No two controls side by side on one parent cover each other (a frame holds others).
        // (the size grip sits on a corner by design).
        if (!qobject_cast<QGroupBox*>(w) && !qobject_cast<QSizeGrip*>(w) && w->parentWidget() &&
            !w->isWindow())
            for (QWidget* other :
                 w->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (other < w && other->isVisibleTo(window) && !other->isWindow() &&
                    !qobject_cast<QGroupBox*>(other) && !qobject_cast<QSizeGrip*>(other) &&
                    Ink(w).intersects(Ink(other)))
                    out << QString("%1 overlaps %2").arg(Where(w), Where(other));
        QFontMetrics fm(w->font());
        QStyle* st = w->style();
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().isEmpty() || l->wordWrap())
                continue;
            QRect r = l->contentsRect();
            int lines = int(l->text().count('\n'));
            check(l, l->text(), r.width(), fm.height() + lines * fm.lineSpacing(), r.height());
        } else if (auto* b = qobject_cast<QAbstractButton*>(w);
                   b && !b->text().isEmpty() &&
                   (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))) {
            QStyleOptionButton o;
            o.initFrom(b);
            o.text = b->text();
            QRect r =
                st->subElementRect(qobject_cast<QCheckBox*>(w) ? QStyle::SE_CheckBoxContents
                                                               : QStyle::SE_RadioButtonContents,
                                   &o, b);
            check(b, b->text(), r.width(), fm.height(), b->height());
        } else if (auto* b = qobject_cast<QPushButton*>(w); b && !b->text().isEmpty()) {
            int margin = st->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
                         2 * st->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
            check(b, b->text(), b->width() - margin, fm.height(), b->height() - 4);
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            QStyleOptionFrame o;
            o.initFrom(e);
            o.lineWidth = e->hasFrame() ? st->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e) : 0;
            QRect r = st->subElementRect(QStyle::SE_LineEditContents, &o, e);
            // A field the user types in may scroll; a read-only one must show its value, and
            // so must the font dialog's sample.
            const bool sample =
                qobject_cast<QGroupBox*>(e->parentWidget()) && qobject_cast<QFontDialog*>(window);
            QString text = e->isReadOnly() || sample ? e->text() : QString();
            check(e, text, r.width() - 4, fm.height(), r.height());
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            if (!g->title().isEmpty())
                check(g, g->title(), g->width() - 2 * fm.averageCharWidth(), fm.height(),
                      g->height());
            // No frame line through another control: each one lies inside the frame or
            // wholly outside it.
            auto* pg = qobject_cast<PmGroupBox*>(g);
            if (!pg) {
                // The font dialog's boxes are laid out by the toolkit.
                if (qobject_cast<PmDialog*>(window))
                    out << Where(g) + ": not a dialog group box";
                continue;
            }
            QRect frame = pg->FrameRect().translated(g->pos());
            QRect inside = frame.adjusted(2, 2, -2, -2);
            for (QWidget* other :
                 g->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (other == g || qobject_cast<QGroupBox*>(other) || !other->isVisibleTo(window) ||
                    qobject_cast<QMenuBar*>(other))
                    continue;
                QRect r = Drawn(other);
                if (r.intersects(frame) && !inside.contains(r))
                    out << QString("%1 frame %2,%3 %4x%5 cuts %6 at %7,%8")
                               .arg(Where(g))
                               .arg(frame.x())
                               .arg(frame.y())
                               .arg(frame.width())
                               .arg(frame.height())
                               .arg(Where(other))
                               .arg(r.x())
                               .arg(r.y());
            }
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            QStyleOptionComboBox o;
            o.initFrom(c);
            QRect r = st->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c);
            for (int i = 0; i < c->count(); ++i)
                check(c, c->itemText(i), r.width() - 4, fm.height(), r.height());
        } else if (auto* l = qobject_cast<QListWidget*>(w)) {
            if (l->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
                continue;
            for (int i = 0; i < l->count(); ++i)
                check(l, l->item(i)->text(), l->viewport()->width() - 4, 0, 0);
        }
    }
    return out;
}

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct Opened {
    const char* name;
    std::function<void()> open;
};

// Has static storage so that the lambda in the table can use it without a capture.
char ParamOut[81];

const Opened Dialogs[] = {
    {"Options", [] { RunOptionsDialog(0); }},
    {"GeneralConfiguration", [] { RunConfigDialog(0); }},
    {"ProductInformation", [] { RunProductInfo(0); }},
    {"DateTime", [] { DateTimeDialog(0); }},
    {"Colour",
     [] {
         // This dialog gets its title, colours and target through AppState and not as arguments,
         // so they are filled in before the call. Target and background refer to the same settings
         // field.
         SettingsRecord& s = AppState.Settings;
         AppState.ColorDlgTitle = "Korvane Log Background Color";
         AppState.ColorDlgTarget = RgbRef{&s.LogBg};
         AppState.ColorDlgFg = RgbRef{&s.LogFg};
         AppState.ColorDlgBg = RgbRef{&s.LogBg};
         AppState.ColorDlgPresParam = PP_BACKGROUNDCOLOR;
         ColorDialog(0);
     }},
    {"DriveList", [] { DriveListDialog(0); }},
    {"ProgramMaintenance", [] { ProgramMaintenanceDialog(0); }},
    {"ParameterPrompt",
     [] { ParamPrompt(0, "OS/2 Command", "Parameters:", 64, "/k ", ParamOut, sizeof ParamOut); }},
    {"FastFormat", [] { FastFormatDialog(0); }},
    {"Font", [] { ChooseFont(0, 0, nullptr, nullptr); }},
    {"ListFont", [] { ChooseFont(0, FNTS_FIXEDWIDTHONLY, nullptr, nullptr); }},
    {"InformationBox",
     [] {
         WinMessageBox(HWND_DESKTOP, 0, "Korvane configuration saved.", "Attention", 0,
                       MB_OK | MB_INFORMATION);
     }},
    {"ErrorBox",
     [] {
         WinMessageBox(HWND_DESKTOP, 0, "Error 2!\n\nx.exe not found.", "Error Condition", 0,
                       MB_OK | MB_ERROR);
     }},
    {"ConfirmationBox",
     [] {
         WinMessageBox(HWND_DESKTOP, 0, "OK to exit Korvane?\n\n", "Korvane 2.15, by Dremmox", 0,
                       MB_OKCANCEL | MB_QUERY);
     }},
};

struct FontCase {
    const char* name;
    const char* font;           // nullptr: the defaults
    const char* list = nullptr; // the list font alone, when given
};

class TextFitsTest : public GuiTest,
                     public ::testing::WithParamInterface<std::tuple<Opened, FontCase>> {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        appFont_ = QApplication::font();
        if (const char* f = std::get<1>(GetParam()).font) {
            CopyText(AppState.Settings.StatusFont, sizeof AppState.Settings.StatusFont, f);
            CopyText(AppState.Settings.ListFont, sizeof AppState.Settings.ListFont, f);
            QApplication::setFont(FontFromPresParam(f));
        }
        if (const char* f = std::get<1>(GetParam()).list)
            CopyText(AppState.Settings.ListFont, sizeof AppState.Settings.ListFont, f);
    }
    void TearDown() override {
        QApplication::setFont(appFont_);
        GuiTest::TearDown();
    }
    QFont appFont_;
};

TEST_P(TextFitsTest, EveryTextShowsWhole) {
    const Opened& d = std::get<0>(GetParam());
    QStringList misfits;
    // Without this flag a dialog that never opened would leave the list empty and the test would
    // pass.
    bool seen = false;
    WithModal({[&](QWidget* w) {
                  seen = true;
                  misfits = Misfits(w);
                  // The pointer over each control in turn: the texts that follow it (hints)
                  // must fit too.
                  QSize opened = w->size();
                  for (QWidget* c : w->findChildren<QWidget*>())
                      if (c->property("pmControlId").isValid()) {
                          // The event is delivered before sendEvent returns, so the next
                          // measurement already sees a text the control changed in response.
                          QEvent enter(QEvent::Enter);
                          QApplication::sendEvent(c, &enter);
                          // A misfit that stays the same from one control to the next is listed
                          // once.
                          for (const QString& m : Misfits(w))
                              if (!misfits.contains(m))
                                  misfits << m;
                      }
                  // An expectation and not an assertion, which would return from the lambda before
                  // the dialog is rejected.
                  EXPECT_EQ(w->size(), opened) << "the dialog changed its size on the way";
                  // Pictures are saved only when the variable names a directory, for example as
                  // Font-SystemVio12.png. They show the state after the last control was entered.
                  if (const char* dir = getenv("KORVANE_DIALOG_SHOTS"))
                      w->grab().save(
                          QString("%1/%2-%3.png").arg(dir, d.name, std::get<1>(GetParam()).name));
                  // Closes the dialog so that the call that opened it can return. The cast is
                  // unchecked: each entry in the table must open a QDialog.
                  static_cast<QDialog*>(w)->reject();
              }},
              d.open);
    ASSERT_TRUE(seen) << d.name << " did not open";
    EXPECT_TRUE(misfits.isEmpty()) << misfits.join("\n").toStdString();
}

const FontCase Fonts[] = {{"DefaultFont", nullptr}, {"SystemVio12", "12.System VIO"}};

INSTANTIATE_TEST_SUITE_P(AllTemplates, TextFitsTest,
                         ::testing::Combine(::testing::ValuesIn(Dialogs),
                                            ::testing::ValuesIn(Fonts)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// The Fast Find window lays its criteria out from the dialog's template itself, the drive
// box in the list font.
class FindFitsTest : public TextFitsTest {};

TEST_P(FindFitsTest, EveryTextShowsWholeInFastFind) {
    QPointer<QWidget> find = qobject_cast<QWidget*>(ObjectOfHandle(OpenFindWindow()));
    ASSERT_TRUE(find);
    const QStringList misfits = Misfits(find);
    delete find.data();
    EXPECT_TRUE(misfits.isEmpty()) << misfits.join("\n").toStdString();
}

// The list font alone large: the drive box grows taller than its place in the template.
const FontCase FindFonts[] = {Fonts[0], Fonts[1], {"LargeListFont", nullptr, "18.System VIO"}};

INSTANTIATE_TEST_SUITE_P(FastFind, FindFitsTest,
                         ::testing::Combine(::testing::Values(Opened{"FastFind", nullptr}),
                                            ::testing::ValuesIn(FindFonts)),
                         [](const auto& info) {
                             return std::string(std::get<1>(info.param).name);
                         });

} // namespace
