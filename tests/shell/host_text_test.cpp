// SPDX-License-Identifier: MIT
// Host strings through the GUI's edges: a box, a menu item, the Log File field and the log it
// opens. None of them is read as code page 437; bytes the locale cannot read are shown as
// U+FFFD and still acted on as they are.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <sys/stat.h>

#include "../host_strings.h"
#include "core/appstate.h"
#include "core/messages.h"
#include "gui_fixture.h"
#include "pm/menu.h"
#include "pm/msgbox.h"
#include "shell/commandids.h"
#include "shell/compose.h"
#include "shell/configdlg.h"
#include "shell/resource.h"
#include "shell/statuslog.h"

namespace {

QString Q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

TEST_F(GuiTest, HostStringsInABoxAndAMenuAreShownAsTheLocaleDecodesThem) {
    Seam.MessageBox = [](HWND owner, const char* text, const char* title, uint32_t style) {
        return WinMessageBox(HWND_DESKTOP, owner, ScreenText{text}, ScreenText{title}, 0, style);
    };
    for (const HostStringCase& c : HostStrings()) {
        QString shown;
        WithModal({[&](QWidget* w) {
                      if (auto* box = qobject_cast<QMessageBox*>(w))
                          shown = box->text();
                      w->close();
                  }},
                  [&] { ShowError(HWND_DESKTOP, 0, "Opening log file:\n%s", HostText(c.bytes)); });
        EXPECT_EQ(shown, Q("Opening log file:\n" + c.shown)) << c.name;

        QMenu menu;
        QAction* item = MenuAppendItem(&menu, 7, HostText(c.bytes));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), Q(c.shown)) << c.name;
    }
    // A host string's '&' and '~' are its own characters, not mnemonics; a tab starts no
    // accelerator text.
    QMenu menu;
    EXPECT_EQ(MenuAppendItem(&menu, 8, HostText("Tom & Jerry ~ HP\tx"))->text(),
              "Tom && Jerry ~ HP\\tx");
}

// The Log File field shows the path as the locale decodes it; left alone it keeps the exact
// bytes, typed it holds what was typed, and either way the log opens at that very path.
TEST_F(GuiTest, TheLogFileFieldShowsKeepsAndTakesHostPaths) {
    for (const HostStringCase& c : HostStrings()) {
        ASSERT_EQ(mkdir(Path(c.bytes).c_str(), 0700), 0) << c.name;
        const std::string stored = "c:\\" + c.bytes + "\\korvane.log";
        CopyText(AppState.Settings.LogPath, sizeof AppState.Settings.LogPath, stored.c_str());
        const std::string typed = "c:\\" + c.bytes + "\\typed.log";
        QString shown;
        std::string afterTyping;
        WithModal({[&](QWidget* d) {
                      auto* field = d->findChild<QLineEdit*>(QString::number(IDE_LOGPATH));
                      shown = field->text();
                      if (c.typable) {
                          field->clear();
                          field->insert(Q(typed));
                          afterTyping = SettingText(AppState.Settings.LogPath);
                          field->clear();
                          field->insert(Q(stored));
                      }
                      static_cast<QDialog*>(d)->reject();
                  }},
                  [&] { RunConfigDialog(0); });
        EXPECT_EQ(shown, Q("c:\\" + c.shown + "\\korvane.log")) << c.name;
        if (c.typable) {
            EXPECT_EQ(afterTyping, typed) << c.name;
        }
        EXPECT_EQ(SettingText(AppState.Settings.LogPath), stored) << c.name;
        StartStatusLog();
        EXPECT_NE(AppState.LogHandle, 0u) << c.name;
        AppState.LogHandle = CloseLog(AppState.LogHandle);
        EXPECT_TRUE(Exists(c.bytes + "/korvane.log")) << c.name;
    }
    EXPECT_TRUE(boxes.empty());
}

// The field's limit counts the path's bytes, as the setting stores them: a name that would be
// cut is refused whole, never stored cut.
TEST_F(GuiTest, TheLogFileFieldRefusesAPathLongerThanItsBytes) {
    std::string wide = "c:\\";
    while (wide.size() + 3 <= 180)
        wide += "語";
    std::string before;
    WithModal({[&](QWidget* d) {
                  auto* field = d->findChild<QLineEdit*>(QString::number(IDE_LOGPATH));
                  field->clear();
                  field->insert(Q(wide));
                  before = SettingText(AppState.Settings.LogPath);
                  field->insert(Q("語"));
                  static_cast<QDialog*>(d)->reject();
              }},
              [&] { RunConfigDialog(0); });
    EXPECT_EQ(before, wide);
    EXPECT_EQ(SettingText(AppState.Settings.LogPath), wide);
}

} // namespace
