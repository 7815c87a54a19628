// SPDX-License-Identifier: MIT
// The date/time, colour and drive-list dialogs under offscreen, driven as a user would: spin
// arrows, scroll commands, list choices and buttons. The clock is never set: the seam records.
#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSpinBox>
#include <cerrno>
#include <sys/stat.h>

#include "../shell/gui_fixture.h"
#include "core/appstate.h"
#include "platform/drives.h"
#include "pm/dialog.h"
#include "services/seams.h"
#include "shell/resource.h"
#include "utility/smalldialogs.h"
#include "utility/systemclock.h"

namespace {

// Opens the colour, drive-list and date/time dialogs modally and works their controls from a
// callback given to WithModal, then checks the result, the settings and the recorded boxes and
// posts. Controls are found by their numeric resource id, which serves as the Qt object name. The
// dialog call returns once a button has closed the dialog, so a callback must end it and copy what
// it reads into outer variables. Input reaches the dialogs through shared state set beforehand:
// colour references in AppState, the KORVANE_DRIVES map, and ClockSeam, whose fake also records
// the times set.
template <class T> T* Find(QWidget* dialog, uint32_t id) {
    return dialog->findChild<T*>(QString::number(id));
}
// The id must belong to a button in this dialog, because the result of Find is used directly.
void Click(QWidget* dialog, uint32_t id) {
    Find<QAbstractButton>(dialog, id)->click();
}

// ---- Colour ---------------------------------------------------------------------------------

int Alarms = 0;

// One scroll action on one colour bar. The start value is placed in that channel before the dialog
// opens; expected must then appear in the bar, the number field and the stored colour, and alarms
// is how often the alarm sounds.
struct ColorStep {
    const char* name;
    uint32_t bar;
    QAbstractSlider::SliderAction action;
    int start;
    int expected;
    int alarms;
};

class ColorStepTest : public GuiTest, public ::testing::WithParamInterface<ColorStep> {};

TEST_P(ColorStepTest, StaysWithinTheByteAndStoresOnOk) {
    const ColorStep& c = GetParam();
    SettingsRecord& s = AppState.Settings;
    int shift = c.bar == IDS_RED ? 16 : c.bar == IDS_GREEN ? 8 : 0;
    s.StatusFg = 0x00406080 & ~(0xFF << shift);
    s.StatusFg |= c.start << shift;
    s.StatusBg = 0x00FFFFFF;
    AppState.ColorDlgTitle = "Korvane Foreground Color";
    AppState.ColorDlgTarget = RgbRef{&s.StatusFg};
    AppState.ColorDlgFg = RgbRef{&s.StatusFg};
    AppState.ColorDlgBg = RgbRef{&s.StatusBg};
    AppState.ColorDlgPresParam = PP_FOREGROUNDCOLOR;
    Alarms = 0;
    Seam.Alarm = [] { ++Alarms; };
    QString shown;
    int sliderAt = -1;
    uint32_t result = 0;
    WithModal({[&](QWidget* d) {
                  EXPECT_EQ(d->windowTitle(), "Korvane Foreground Color");
                  auto* bar = Find<QScrollBar>(d, c.bar);
                  bar->triggerAction(c.action);
                  sliderAt = bar->value();
                  shown = Find<QLineEdit>(d, c.bar + 3)->text();
                  Click(d, DID_OK);
              }},
              [&] { result = ColorDialog(0); });
    Seam.Alarm = nullptr;
    EXPECT_EQ(result, DID_OK);
    EXPECT_EQ(shown, QString::number(c.expected));
    EXPECT_EQ(sliderAt, c.expected);
    EXPECT_EQ((s.StatusFg >> shift) & 0xFF, c.expected);
    EXPECT_EQ(s.StatusFg & ~(0xFF << shift), 0x00406080 & ~(0xFF << shift));
    EXPECT_EQ(Alarms, c.alarms);
}

// The alarm belongs to a line step that starts at the limit. A page step moves by 10 and is cut
// short without a sound: 250 would reach 260 and stops at 255, and 5 stops at 0.
INSTANTIATE_TEST_SUITE_P(
    Ends, ColorStepTest,
    ::testing::Values(
        ColorStep{"LineRightAt255", IDS_RED, QAbstractSlider::SliderSingleStepAdd, 255, 255, 1},
        ColorStep{"LineLeftAt0", IDS_GREEN, QAbstractSlider::SliderSingleStepSub, 0, 0, 1},
        ColorStep{"LineRight", IDS_BLUE, QAbstractSlider::SliderSingleStepAdd, 7, 8, 0},
        ColorStep{"PageRightFrom250", IDS_RED, QAbstractSlider::SliderPageStepAdd, 250, 255, 0},
        ColorStep{"PageLeftFrom5", IDS_BLUE, QAbstractSlider::SliderPageStepSub, 5, 0, 0},
        ColorStep{"PageLeft", IDS_GREEN, QAbstractSlider::SliderPageStepSub, 100, 90, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads the sample while the dialog is open, to prove that the change was visible before Cancel
// discarded it.
TEST_F(GuiTest, ColorCancelLeavesTheTargetAfterTheSampleChanged) {
    SettingsRecord& s = AppState.Settings;
    s.LogBg = 0x00102030;
    AppState.ColorDlgTitle = "Korvane Log Background Color";
    AppState.ColorDlgTarget = RgbRef{&s.LogBg};
    AppState.ColorDlgFg = RgbRef{&s.LogFg};
    AppState.ColorDlgBg = RgbRef{&s.LogBg};
    AppState.ColorDlgPresParam = PP_BACKGROUNDCOLOR;
    uint32_t result = 0;
    QColor sample;
    WithModal({[&](QWidget* d) {
                  Find<QScrollBar>(d, IDS_RED)->triggerAction(QAbstractSlider::SliderPageStepAdd);
                  sample = Find<QWidget>(d, IDT_SAMPLE)->palette().color(QPalette::Window);
                  Click(d, DID_CANCEL);
              }},
              [&] { result = ColorDialog(0); });
    EXPECT_EQ(result, DID_CANCEL);
    // Red goes from 0x10 to 0x1a, one page step of 10; green and blue keep their values.
    EXPECT_EQ(sample, QColor(0x1a, 0x20, 0x30));
    // The unary plus hands the macro a plain value instead of a reference to the field.
    EXPECT_EQ(+s.LogBg, 0x00102030);
}

// ---- Drive list -----------------------------------------------------------------------------

class DriveListTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The directory behind F: is made before the map is loaded, and it lies inside the one
        // used for C:.
        ASSERT_EQ(mkdir(Path("f").c_str(), 0700), 0);
        setenv("KORVANE_DRIVES", ("C=" + dir_ + ";F=" + Path("f")).c_str(), 1);
        ReloadDriveMap();
    }
};

TEST_F(DriveListTest, ReturnsTheChosenLetterInUpperCase) {
    uint32_t result = 0;
    QStringList lines;
    WithModal({[&](QWidget* d) {
                  auto* list = Find<QListWidget>(d, IDL_DRIVELIST);
                  for (int i = 0; i < list->count(); ++i)
                      lines << list->item(i)->text();
                  // A line that starts with a lower-case letter still answers upper case.
                  QListWidgetItem* f = list->findItems("F:", Qt::MatchStartsWith).value(0);
                  ASSERT_NE(f, nullptr);
                  // Swaps just the first character, so "F:" becomes "f:" and the rest of the line
                  // stays; the answer must still be the code of a capital F.
                  f->setText("f" + f->text().mid(1));
                  list->setCurrentItem(f);
                  Click(d, DID_OK);
              }},
              [&] { result = DriveListDialog(0); });
    EXPECT_EQ(result, uint32_t('F'));
    // The list holds the two mapped letters and nothing else.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("C: Local ")) << lines[0].toStdString();
}

TEST_F(DriveListTest, CancelAndNoSelectionAnswer255) {
    uint32_t cancelled = 0, unselected = 0;
    WithModal({[&](QWidget* d) { Click(d, DID_CANCEL); }}, [&] { cancelled = DriveListDialog(0); });
    WithModal({[&](QWidget* d) {
                  // OK with no line selected gives the same answer as Cancel, so a caller has one
                  // value to test for.
                  Find<QListWidget>(d, IDL_DRIVELIST)->clearSelection();
                  Click(d, DID_OK);
              }},
              [&] { unselected = DriveListDialog(0); });
    EXPECT_EQ(cancelled, NoDriveChosen);
    EXPECT_EQ(unselected, NoDriveChosen);
}

// ---- Date and time --------------------------------------------------------------------------

std::vector<timespec> ClockSets;
// What the fake clock call returns, in the manner of errno: 0 for success, EPERM for missing
// rights.
int ClockAnswer = 0;

class DateTimeTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        ClockSets.clear();
        ClockAnswer = 0;
        // The lambda captures nothing and works on the globals, which is why SetUp has to clear
        // them for each test.
        ClockSeam.SetRealtime = [](const timespec& t) {
            ClockSets.push_back(t);
            return ClockAnswer;
        };
        // A recognisable number and not a real window; it is merely compared with the target of
        // the recorded post.
        AppState.HwndStatus = 0x4711;
    }
    void TearDown() override {
        ClockSeam = SystemClockSeam{};
        GuiTest::TearDown();
    }
    // Moves by a relative step as the arrows do, since typing is refused. stepBy stops at the end
    // of the range: from 2024, a target of 2051 asks for 27 steps and ends at 2050.
    static void Spin(QWidget* d, uint32_t id, int to) {
        auto* s = Find<QSpinBox>(d, id);
        s->stepBy(to - s->value());
    }
};

TEST_F(DateTimeTest, SetWithoutChangesSetsTheTimeReadAtTheStartAndRefreshes) {
    time_t opened = time(nullptr);
    uint32_t result = 0;
    bool typingRefused = false;
    WithModal({[&](QWidget* d) {
                  auto* year = Find<QSpinBox>(d, IDS_YEAR);
                  // A spin box keeps its text field as a child widget, and that is where read-only
                  // shows.
                  typingRefused = year->findChild<QLineEdit*>()->isReadOnly();
                  Click(d, IDB_SETDATETIME);
              }},
              [&] { result = DateTimeDialog(0); });
    EXPECT_EQ(result, DID_OK);
    EXPECT_TRUE(typingRefused);
    ASSERT_EQ(ClockSets.size(), 1u);
    // The dialog reads the clock itself shortly after opened was taken, so a difference of two
    // seconds is allowed.
    EXPECT_LE(std::abs(ClockSets[0].tv_sec - opened), 2);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].window, HWND(0x4711));
    EXPECT_EQ(posts[0].msg, WM_COMMAND);
    EXPECT_EQ(posts[0].mp1, IDM_REFRESH);
}

TEST_F(DateTimeTest, ThirtyFirstOfAprilIsRefusedAndTheDialogStaysOpen) {
    bool stillOpen = false;
    int year = 0;
    WithModal({[&](QWidget* d) {
                  Spin(d, IDS_MONTH, 4);
                  // The day can go to 31 although the month is April: the pair is checked when Set
                  // is pressed, not while spinning.
                  Spin(d, IDS_DAY, 31);
                  Spin(d, IDS_YEAR, 2051); // beyond the limit: stops at 2050
                  year = Find<QSpinBox>(d, IDS_YEAR)->value();
                  Click(d, IDB_SETDATETIME);
                  // Read between the two clicks, as the refused Set must leave the dialog open.
                  // Cancel is then needed to end the modal call.
                  stillOpen = d->isVisible();
                  Click(d, DID_CANCEL);
              }},
              [&] { DateTimeDialog(0); });
    EXPECT_EQ(year, 2050);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(ClockSets.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Invalid date. Check Month and Day.");
    EXPECT_TRUE(posts.empty());
}

TEST_F(DateTimeTest, LackOfRightsIsReportedAsSuch) {
    // The date is valid here, so the clock call is made and its error decides the outcome.
    ClockAnswer = EPERM;
    bool stillOpen = false;
    WithModal({[&](QWidget* d) {
                  Click(d, IDB_SETDATETIME);
                  stillOpen = d->isVisible();
                  Click(d, DID_CANCEL);
              }},
              [&] { DateTimeDialog(0); });
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Error Condition");
    // Finding the text at position 0 tests the beginning alone, so the words after it may vary.
    EXPECT_EQ(boxes[0].text.rfind("Access is denied.", 0), 0u) << boxes[0].text;
    // A failed set must not ask the status window to refresh.
    EXPECT_TRUE(posts.empty());
}

} // namespace
