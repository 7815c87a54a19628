// SPDX-License-Identifier: MIT
// The Fast Format dialog on a drive A: mapped to a temporary directory: the radio buttons, the
// statuses it shows, what it erases, the label on a file system without a label call, and a
// missing drive.
#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../shell/gui_fixture.h"
#include "platform/drives.h"
#include "utility/fastformat_dlg.h"

namespace {

// Operates the dialog through its control ids, whose decimal text is the object name of each
// widget, and checks statuses, files and error boxes. Tests call MapDrives first, because the
// dialog works on the drives mapped at that time, and then Open, which shows the dialog and runs
// the given action on it. The action has to click Cancel at the end, since a finished run leaves
// the dialog open. PaintedTexts records the statuses that really reach the screen during a run.
template <class T> T* Find(QWidget* dialog, uint32_t id) {
    return dialog->findChild<T*>(QString::number(id));
}
QString Status(QWidget* d) {
    return Find<QLabel>(d, IDT_FORMATSTATUS)->text();
}
bool Checked(QWidget* d, uint32_t id) {
    return Find<QAbstractButton>(d, id)->isChecked();
}
void Click(QWidget* d, uint32_t id) {
    Find<QAbstractButton>(d, id)->click();
}

// The texts the status field paints, in order, each once per change.
class PaintedTexts : public QObject {
  public:
    // Waits until the dialog is on the screen: before that nothing paints.
    explicit PaintedTexts(QLabel* label) : label_(label) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(label->window()));
        label->installEventFilter(this);
    }
    QStringList texts;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // Repaints with an unchanged text add nothing, but a text that comes back after another
        // one is recorded again.
        if (e->type() == QEvent::Paint && (texts.isEmpty() || texts.back() != label_->text()))
            texts << label_->text();
        // False passes the event on, so the label still paints itself.
        return false;
    }

  private:
    QLabel* label_;
};

class FastFormatDlgTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The folder that stands for drive A: exists in each test, even where no drive is mapped
        // to it.
        ASSERT_EQ(mkdir(Path("a").c_str(), 0755), 0);
    }
    void TearDown() override {
        // Gives the read-only file its write permission back before the fixture cleans up. Where
        // the file is gone or was never made, the call fails and that is ignored.
        chmod(Path("a/ro").c_str(), 0644);
        GuiTest::TearDown();
    }
    // Maps C: as the fixture does, and A: (when asked) to the folder "a".
    void MapDrives(bool withA) {
        std::string map = "C=" + dir_ + (withA ? ";A=" + Path("a") : "");
        setenv("KORVANE_DRIVES", map.c_str(), 1);
        ReloadDriveMap();
    }
    uint32_t Open(const ModalAction& action) {
        // Filled when the modal call returns, after the action has closed the dialog; it holds the
        // id of the closing button, such as DID_CANCEL.
        uint32_t result = 0;
        EXPECT_EQ(WithModal({action}, [&] { result = FastFormatDialog(0); }), 1u);
        return result;
    }
};

TEST_F(FastFormatDlgTest, StartsOnDriveAAndKeepsOneDriveChecked) {
    MapDrives(true);
    EXPECT_EQ(Open([&](QWidget* d) {
                  EXPECT_EQ(d->windowTitle(), "Fast Format");
                  EXPECT_EQ(Status(d), "...");
                  EXPECT_TRUE(Checked(d, IDB_DRIVEA));
                  EXPECT_FALSE(Checked(d, IDB_DRIVEB));
                  // Eleven characters is the length of a FAT volume label.
                  EXPECT_EQ(Find<QLineEdit>(d, IDE_VOLUMELABEL)->maxLength(), 11);
                  Click(d, IDB_DRIVEB);
                  EXPECT_FALSE(Checked(d, IDB_DRIVEA));
                  EXPECT_TRUE(Checked(d, IDB_DRIVEB));
                  Click(d, IDB_DRIVEB); // not a toggle
                  EXPECT_TRUE(Checked(d, IDB_DRIVEB));
                  Click(d, IDB_DRIVEA);
                  EXPECT_TRUE(Checked(d, IDB_DRIVEA));
                  EXPECT_FALSE(Checked(d, IDB_DRIVEB));
                  Click(d, DID_CANCEL);
              }),
              DID_CANCEL);
}

TEST_F(FastFormatDlgTest, OkErasesDriveAAndStaysOpenOnTheFinalStatus) {
    MapDrives(true);
    WriteFile("a/file.txt", "x");
    WriteFile("a/ro", "x");
    // A read-only file must be erased like the others.
    chmod(Path("a/ro").c_str(), 0444);
    // The one entry expected to survive the run.
    WriteFile("a/.keep", "x");
    ASSERT_EQ(mkdir(Path("a/sub").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("a/sub/deeper").c_str(), 0755), 0);
    WriteFile("a/sub/deeper/f", "x");
    // Lies beside the folder "a", so it shows that erasing stays within drive A:.
    WriteFile("outside", "kept");
    Open([&](QWidget* d) {
        // Must be in place before OK is clicked, because click() returns only after the whole run.
        PaintedTexts painted(Find<QLabel>(d, IDT_FORMATSTATUS));
        Click(d, DID_OK);
        // Each step is painted while the run holds the thread.
        EXPECT_EQ(painted.texts, QStringList({"Reading volume...", "Fast Formatting...",
                                              "Completed successfully."}));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(Status(d), "Completed successfully.");
        EXPECT_FALSE(Exists("a/file.txt"));
        EXPECT_FALSE(Exists("a/ro"));
        EXPECT_FALSE(Exists("a/sub"));
        EXPECT_TRUE(Exists("a/.keep"));
        // Again, on the now empty drive.
        Click(d, DID_OK);
        EXPECT_EQ(Status(d), "Completed successfully.");
        Click(d, DID_CANCEL);
    });
    EXPECT_TRUE(Exists("a"));
    EXPECT_EQ(ReadFile("outside"), "kept");
    EXPECT_TRUE(boxes.empty());
}

// A plain directory's file system has no label call: the error box, then the run completes.
TEST_F(FastFormatDlgTest, ALabelThatCannotBeWrittenShowsTheErrorBoxThenCompletes) {
    MapDrives(true);
    WriteFile("a/file.txt", "x");
    Open([&](QWidget* d) {
        // A label that is not empty adds the "Writing label." step, which the run without a label
        // does not show.
        Find<QLineEdit>(d, IDE_VOLUMELABEL)->setText("NEWLABEL");
        PaintedTexts painted(Find<QLabel>(d, IDT_FORMATSTATUS));
        Click(d, DID_OK);
        EXPECT_EQ(painted.texts, QStringList({"Reading volume...", "Fast Formatting...",
                                              "Writing label.", "Completed successfully."}));
        EXPECT_EQ(Status(d), "Completed successfully.");
        Click(d, DID_CANCEL);
    });
    EXPECT_FALSE(Exists("a/file.txt"));
    // Exactly one box, and it names the step that failed; the files are erased all the same.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Error Condition");
    EXPECT_NE(boxes[0].text.find("Writing label."), std::string::npos) << boxes[0].text;
}

// One way for the chosen drive to be missing: whether A: is mapped, and the button of the drive to
// format.
struct MissingCase {
    const char* name;
    bool mapA;
    uint32_t drive;
};

class FastFormatMissingTest : public FastFormatDlgTest,
                              public ::testing::WithParamInterface<MissingCase> {};

TEST_P(FastFormatMissingTest, AnUnmappedDriveIsADriveErrorAndNothingIsTouched) {
    const MissingCase& c = GetParam();
    MapDrives(c.mapA);
    WriteFile("a/file.txt", "x");
    Open([&](QWidget* d) {
        // For drive A this clicks the button that is already checked, which leaves it checked.
        Click(d, c.drive);
        PaintedTexts painted(Find<QLabel>(d, IDT_FORMATSTATUS));
        Click(d, DID_OK);
        EXPECT_EQ(painted.texts, QStringList({"Reading volume...", "Drive error."}));
        EXPECT_EQ(Status(d), "Drive error.");
        Click(d, DID_CANCEL);
    });
    // In the NoDriveB case A: is mapped, so the surviving file shows that the run does not fall
    // back to the other drive.
    EXPECT_TRUE(Exists("a/file.txt"));
    EXPECT_TRUE(boxes.empty());
}

// The case name becomes the end of the test name, where gtest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Drives, FastFormatMissingTest,
                         ::testing::Values(MissingCase{"NoDriveA", false, IDB_DRIVEA},
                                           MissingCase{"NoDriveB", true, IDB_DRIVEB}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
