// SPDX-License-Identifier: MIT
// What every program answers to --help and --version, and how the tools end when their
// standard output cannot be written.
#include <algorithm>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../scoped_env.h"
#include "child.h"
#include "tool_runner.h"
#include "tree.h"

namespace {

bool Built(const char* program) {
    return access(ToolPath(program).c_str(), X_OK) == 0;
}

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.emplace_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A drive whose walk would print a great deal: twins, files to erase, and a program to end.
class CommandLine : public ::testing::Test {
  protected:
    TempTree c;
    SleepingChild child;
    void SetUp() override {
        MakeDatedDir(c / "a");
        MakeDatedDir(c / "b");
        MakeFile(c / "a/twin.txt", 10);
        MakeFile(c / "b/twin.txt", 10);
    }
    ToolResult Run(const char* program, std::vector<std::string> args, const std::string& input,
                   const std::string& outputFile = "") {
        ToolCall call;
        call.program = ToolPath(program);
        for (std::string& a : args)
            if (a == "PID")
                a = Hex(child.pid());
        call.args = std::move(args);
        call.cwd = c.Root();
        call.drives = "C=" + c.Root();
        call.input = input;
        call.outputFile = outputFile;
        return RunTool(call);
    }
    // Nothing of the tree and the child changed.
    void ExpectUntouched(const std::string& what) {
        EXPECT_TRUE(Exists(c / "a/twin.txt")) << what;
        EXPECT_TRUE(Exists(c / "b/twin.txt")) << what;
        EXPECT_TRUE(child.Running()) << what;
    }
};

// Whole words anywhere on the line, before any switch is acted on: the usage is the text "?"
// prints (stopko's what it prints without an argument), the version one line.
TEST_F(CommandLine, HelpAndVersionAnswerAndDoNothingElse) {
    const std::string stopkoUsage =
        "STOPKO v2.0, by Dremmox\nParms: pid (hex)\nUsage: stopko PID\n"
        "  PID  the process id in hexadecimal, as the process status window shows it\n"
        "       (1a2 ends process 418); the process gets SIGTERM\n";
    struct Case {
        const char* program;
        std::vector<std::string> args;
        std::string out; // "?" for the output of `program ?`
    } cases[] = {
        {"quibb", {"--help"}, "?"},
        {"quibb", {"/E", "*.txt", "--help"}, "?"}, // no question, no erasing
        {"quibb", {"-h", "--version", "--help"}, "quibb (Korvane) 2.15\n"},
        {"twindle", {"--help"}, "?"},
        {"twindle", {"/A", "--version"}, "twindle (Korvane) 2.15\n"},
        {"stopko", {"PID", "--help"}, stopkoUsage},
        {"stopko", {"--help"}, stopkoUsage},
        {"stopko", {"--version", "PID"}, "stopko (Korvane) 2.15\n"},
    };
    for (const Case& k : cases) {
        std::string label = k.program;
        for (const std::string& a : k.args)
            label += " " + a;
        std::string expected = k.out;
        if (expected == "?") {
            ToolResult usage = Run(k.program, {"?"}, "");
            ASSERT_EQ(usage.exitCode, 0);
            ASSERT_NE(usage.out.find("Usage: "), std::string::npos) << usage.out;
            expected = usage.out;
        }
        ToolResult r = Run(k.program, k.args, "y\n");
        EXPECT_EQ(r.out, expected) << label;
        EXPECT_EQ(r.err, "") << label;
        EXPECT_EQ(r.exitCode, 0) << label;
        ExpectUntouched(label);
    }
    // The same switches without the long words do act: the fixture can tell.
    ToolResult walk = Run("twindle", {}, "");
    EXPECT_NE(walk.out.find("twin.txt"), std::string::npos) << walk.out;
}

// A Linux user's habits never set off a switch: a path ("/etc/*", "/E/x") is no /E but a
// pattern the walking tools refuse, saying what they walk; a "--" word of no program's is an
// error that names it. Nothing is asked, walked, erased or ended; status 2.
TEST_F(CommandLine, PathsAndLongOptionsAreNoSwitches) {
    const std::string patternRefused =
        "the pattern must be a file name, without drive or directory: ";
    const std::string drive = "walks the whole current drive, C: (" + c.Root() + ")";
    struct Case {
        const char* program;
        std::vector<std::string> args;
        std::string out;
        std::vector<std::string> err; // each is in standard error
    } cases[] = {
        {"quibb",
         {"/etc/*"},
         "QUIBB 2.2, by Dremmox (?=help)\n\n",
         {"QUIBB: " + patternRefused + "/etc/*\n", "QUIBB takes a name pattern", drive,
          "KORVANE_DRIVES"}},
        {"quibb", {"/E/x"}, "QUIBB 2.2, by Dremmox (?=help)\n\n", {patternRefused + "/E/x\n"}},
        {"quibb",
         {"*.txt", "/AD/", "/R"},
         "QUIBB 2.2, by Dremmox (?=help)\n\n",
         {patternRefused + "/AD/\n"}},
        {"quibb", {"--name", "x"}, "", {"QUIBB: unknown option --name (--help lists"}},
        {"quibb", {"*.txt", "/E", "--erase"}, "", {"unknown option --erase"}},
        {"quibb", {"--", "*.txt"}, "", {"unknown option -- (--help"}},
        {"quibb", {"--HELP"}, "", {"unknown option --HELP"}},
        {"quibb", {"--bogus", "--help"}, "", {"unknown option --bogus"}},
        {"twindle",
         {"/tmp/*"},
         "TWINDLE 2.2, by Dremmox (?=help)\n\n",
         {"TWINDLE: " + patternRefused + "/tmp/*\n", drive}},
        {"twindle", {"/S", "--size"}, "", {"TWINDLE: unknown option --size"}},
        {"stopko", {"--force", "PID"}, "", {"STOPKO: unknown option --force"}},
        {"stopko", {"PID", "--signal=9"}, "", {"STOPKO: unknown option --signal=9"}},
        {"spoolmar", {"--bogus"}, "", {"SPOOLMAR: unknown option --bogus"}},
        {"spoolmar", {"/D", "--all"}, "", {"SPOOLMAR: unknown option --all"}},
        // The print server is never asked: nothing is purged, wherever it listens.
        {"spoolmar",
         {"/C/run/cups/cups.sock", "/P"},
         "SPOOLMAR 2.1, by Dremmox (?=help)\n\n",
         {"SPOOLMAR: /C/run/cups/cups.sock is no queue name", "-C/run/cups/cups.sock"}},
    };
    for (const Case& k : cases) {
        std::string label = k.program;
        for (const std::string& a : k.args)
            label += " " + a;
        ToolResult r = Run(k.program, k.args, "y\n");
        EXPECT_EQ(r.out, k.out) << label;
        for (const std::string& part : k.err)
            EXPECT_NE(r.err.find(part), std::string::npos) << label << ": " << r.err;
        EXPECT_EQ(r.exitCode, 2) << label;
        ExpectUntouched(label);
    }
    // --help before a word it does not know still answers, as a parser of options would.
    ToolResult help = Run("quibb", {"--help", "--bogus"}, "");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: "), std::string::npos);
    // The switches keep their rule: a leading "/" or "-" with one letter that counts.
    ToolResult erase = Run("quibb", {"twin.txt", "-Erase"}, "n\n");
    EXPECT_NE(erase.out.find("Confirm erase files (y/n): "), std::string::npos);
    EXPECT_EQ(erase.exitCode, 0);
    ToolResult sized = Run("twindle", {"/Size"}, "");
    EXPECT_NE(sized.out.find("Duplicate files: 2"), std::string::npos) << sized.out;
}

// korvane answers without a display and before anything of a run: no settings written in its
// start directory or the home directory, no lock taken.
TEST_F(CommandLine, KorvaneAnswersWithoutADisplay) {
    if (!Built("korvane"))
        GTEST_SKIP() << "korvane is not built";
    MakeDatedDir(c / "home");
    MakeDatedDir(c / "run");
    chmod((c / "run").c_str(), 0700);
    ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr),
        qpa("QT_QPA_PLATFORM", nullptr), home("HOME", (c / "home").c_str()),
        config("XDG_CONFIG_HOME", nullptr), runtime("XDG_RUNTIME_DIR", (c / "run").c_str());
    struct Case {
        std::vector<std::string> args;
        std::string start; // the output begins so
    } cases[] = {
        {{"--help"}, "Usage: korvane [/Cn] [/D]\n"},
        {{"/D", "--help"}, "Usage: korvane [/Cn] [/D]\n"},
        {{"--version"}, "korvane (Korvane) 2.15\n"},
    };
    for (const Case& k : cases) {
        ToolResult r = Run("korvane", k.args, "");
        EXPECT_EQ(r.out.substr(0, k.start.size()), k.start) << k.args[0];
        EXPECT_EQ(r.err, "") << k.args[0];
        EXPECT_EQ(r.exitCode, 0) << k.args[0];
    }
    // What korvane does not take is refused as a Linux program refuses it, before anything
    // else; its own switches, paths and the toolkit's options are no such word.
    struct Refusal {
        std::vector<std::string> args;
        std::string err; // "" when refused for no display, as without arguments
    } refusals[] = {
        {{"--bogus"}, "korvane: unknown option --bogus (--help lists the arguments)\n"},
        {{"--bogus", "--help"}, "korvane: unknown option --bogus (--help lists the arguments)\n"},
        {{"-x"}, "korvane: unknown option -x (--help lists the arguments)\n"},
        {{"/D", "/X"}, "korvane: unknown option /X (--help lists the arguments)\n"},
        {{"/C25", "-d", "/Data/x", "notes"}, ""},
        {{"-platform", "-x", "-style=fusion", "-reverse", "-session", "1a2b"}, ""},
    };
    for (const Refusal& k : refusals) {
        ToolResult r = Run("korvane", k.args, "");
        EXPECT_EQ(r.out, "") << k.args[0];
        if (k.err.empty())
            EXPECT_NE(r.err.find("korvane: no display"), std::string::npos) << k.args[0] << r.err;
        else
            EXPECT_EQ(r.err, k.err) << k.args[0];
        EXPECT_EQ(r.exitCode, 2) << k.args[0];
    }
    EXPECT_EQ(Entries(c.Root()), (std::vector<std::string>{"a", "b", "home", "run"}));
    EXPECT_EQ(Entries(c / "home"), std::vector<std::string>{});
    EXPECT_EQ(Entries(c / "run"), std::vector<std::string>{});
    // Without the long words and without a display it still says so.
    ToolResult r = Run("korvane", {}, "");
    EXPECT_EQ(r.exitCode, 2) << r.err;
}

// Output that cannot be written ends the tool with a message and status 1, at the first
// failing write: quibb /E never erases once its question could not be shown.
TEST_F(CommandLine, WriteErrorsEndTheToolWithAMessage) {
    struct Case {
        const char* program;
        std::vector<std::string> args;
        const char* name; // of the message
    } cases[] = {
        {"quibb", {}, "QUIBB"},
        {"quibb", {"?"}, "QUIBB"},
        {"quibb", {"--version"}, "QUIBB"},
        {"quibb", {"*.txt", "/E"}, "QUIBB"},
        {"twindle", {}, "TWINDLE"},
        {"twindle", {"--help"}, "TWINDLE"},
        {"stopko", {"zz"}, "STOPKO"},
        {"stopko", {"--version"}, "STOPKO"},
        {"korvane", {"--version"}, "korvane"},
    };
    for (const Case& k : cases) {
        if (!Built(k.program))
            continue;
        std::string label = k.program;
        for (const std::string& a : k.args)
            label += " " + a;
        ToolResult r = Run(k.program, k.args, "y\n", "/dev/full");
        EXPECT_EQ(r.err,
                  std::string(k.name) + ": cannot write standard output: No space left on device\n")
            << label;
        EXPECT_EQ(r.exitCode, 1) << label;
        ExpectUntouched(label);
    }
}

// The walking tools' start: a current directory outside every drive ends them with the
// current disk's error (quibb's status is its code, twindle's 1); a pattern that holds a drive
// or a directory would be matched in every directory, so it is refused with the rule and the
// drive it walks instead.
struct WalkingTool {
    const char* name;
    const char* upper;
    int outsideStatus;
};
constexpr WalkingTool kWalkingTools[] = {{"quibb", "QUIBB", 15}, {"twindle", "TWINDLE", 1}};

TEST_F(CommandLine, WalkingToolsOutsideEveryDrive) {
    TempTree elsewhere;
    for (const WalkingTool& tool : kWalkingTools) {
        ToolCall call;
        call.program = ToolPath(tool.name);
        call.cwd = elsewhere.Root();
        call.drives = "C=" + c.Root();
        ToolResult r = RunTool(call);
        const std::string upper = tool.upper;
        EXPECT_EQ(r.out, upper + " 2.2, by Dremmox (?=help)\n\n" + upper +
                             " error: get current disk (rc=15)\n");
        EXPECT_EQ(r.exitCode, tool.outsideStatus) << tool.name;
    }
}

TEST_F(CommandLine, WalkingToolsRefuseAPatternWithADriveOrADirectory) {
    for (const WalkingTool& tool : kWalkingTools) {
        for (const char* p : {"C:*.txt", "a\\*.txt", "a/twin.txt", ""}) {
            SCOPED_TRACE(std::string(tool.name) + " " + p);
            ToolResult r = Run(tool.name, {p}, "");
            const std::string upper = tool.upper;
            EXPECT_EQ(r.out, upper + " 2.2, by Dremmox (?=help)\n\n");
            EXPECT_EQ(r.err, upper +
                                 ": the pattern must be a file name, without drive or "
                                 "directory: " +
                                 p + "\n" + upper +
                                 " takes a name pattern such as *.txt and walks the whole "
                                 "current drive, C: (" +
                                 c.Root() +
                                 "); KORVANE_DRIVES maps drives to folders "
                                 "(C=/home/me;D=/srv)\n");
            EXPECT_EQ(r.exitCode, 2);
        }
    }
}

} // namespace
