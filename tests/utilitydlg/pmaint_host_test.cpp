// Program list entries with host strings: the list and the fields show them as the locale
// decodes them, a field left alone keeps the exact bytes, a typed path is stored as typed, and
// the program runs on those very bytes.
#include <QLineEdit>
#include <QListWidget>
#include <chrono>
#include <cstring>
#include <sys/stat.h>
#include <thread>

#include "../dialogs/gui_fixture.h"
#include "../host_strings.h"
#include "pm/dialog.h"
#include "pm/window.h"
#include "shell/resource.h"
#include "utility/pmaint.h"
#include "utility/pmaint_session.h"
#include "utility/program_start.h"
#include "utility/programlist.h"

namespace {

// Runs a program entry through the maintenance dialog once for each string in HostStrings(). A
// round makes a directory named by the raw bytes, stores a "touch" entry, then reads, runs and,
// for typable strings, edits that entry inside the modal dialog. The checks follow once the dialog
// has closed, against the files made on disk and the record at index 0. The rounds share one
// program list, so each must clear it first.
class PmaintHostTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        ClearPrograms();
        InstallProgramStartHooks();
    }
    void TearDown() override {
        // A default seam goes back in, so nothing set in StartSeam carries over to a later test.
        StartSeam = ProgramStartSeam{};
        ClearPrograms();
        GuiTest::TearDown();
    }
    // Polls because the started program creates its file in its own time: up to 300 waits of 10
    // ms, about 3 seconds. The last Exists() call decides, so a file that turns up during the
    // final wait still counts.
    bool AppearsSoon(const std::string& name) {
        for (int i = 0; i < 300 && !Exists(name); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Exists(name);
    }
};

// Looks the field up by object name, the decimal form of its ID; with no such line edit the result
// is null.
QLineEdit* Field(QWidget* d, uint32_t id) {
    return d->findChild<QLineEdit*>(QString::number(id));
}

TEST_F(PmaintHostTest, EntriesShowKeepAndTakeHostStrings) {
    for (const HostStringCase& c : HostStrings()) {
        ClearPrograms();
        ASSERT_EQ(mkdir(Path(c.bytes).c_str(), 0700), 0) << c.name;
        // "touch <dir>/<name>": the stored parameters name a file in the host directory.
        ProgramRecord r{};
        // The record starts zeroed and the copy stops one byte short, so the text stays
        // terminated.
        std::strncpy(r.Title, c.bytes.c_str(), sizeof r.Title - 1);
        std::strncpy(r.ProgramPath, "touch", sizeof r.ProgramPath - 1);
        const std::string stored = Path(c.bytes + "/" + c.bytes);
        std::strncpy(r.Parameters, stored.c_str(), sizeof r.Parameters - 1);
        r.ShowExisting = 1;
        AddProgram(r);
        const std::string typed = Path(c.bytes + "/typed");
        QString line, title, params;
        WithModal(
            {[&](QWidget* d) {
                line = d->findChild<QListWidget*>(QString::number(IDL_PROGRAMS))->item(0)->text();
                title = Field(d, IDE_PROGRAMTITLE)->text();
                params = Field(d, IDE_PROGRAMPARAMS)->text();
                // Run is posted before anything is typed, so the first file checked comes from the
                // stored parameters.
                WinPostMsg(qobject_cast<PmDialog*>(d)->Handle(), WM_COMMAND, IDM_RUNPROGRAM);
                Settle();
                if (c.typable) {
                    QLineEdit* path = Field(d, IDE_PROGRAMWORKDIR);
                    path->clear();
                    // clear() and insert() change the text as an edit, whereas setText() would
                    // reset the field's modified flag.
                    path->insert(QString::fromStdString(Path(c.bytes)));
                    QLineEdit* p = Field(d, IDE_PROGRAMPARAMS);
                    p->clear();
                    p->insert(QString::fromStdString(typed));
                }
                // The typed values are expected in the record although the dialog ends by
                // reject().
                static_cast<QDialog*>(d)->reject();
            }},
            [&] { ProgramMaintenanceDialog(0); });
        EXPECT_EQ(line, QString::fromStdString(c.shown)) << c.name;
        EXPECT_EQ(title, QString::fromStdString(c.shown)) << c.name;
        EXPECT_EQ(params, QString::fromStdString(Path(c.shown + "/" + c.shown))) << c.name;
        EXPECT_TRUE(AppearsSoon(c.bytes + "/" + c.bytes)) << c.name;
        EXPECT_EQ(std::string(ProgramAt(0)->Title), c.bytes) << c.name;
        if (c.typable) {
            EXPECT_EQ(std::string(ProgramAt(0)->WorkDir), Path(c.bytes)) << c.name;
            EXPECT_EQ(std::string(ProgramAt(0)->Parameters), typed) << c.name;
            // Second run, straight from the record's fields, shows that the typed bytes name a
            // usable directory and file.
            EXPECT_NE(StartProgram(0, ProgramAt(0)->WorkDir, ProgramAt(0)->Title, "touch",
                                   ProgramAt(0)->Parameters, 0, 0, 0, 0, 0),
                      0u)
                << c.name;
            EXPECT_TRUE(AppearsSoon(c.bytes + "/typed")) << c.name;
        }
    }
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
}

} // namespace
