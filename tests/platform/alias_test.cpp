// SPDX-License-Identifier: MIT
// The alias table: its file, its candidates in order, names that are files, and text-mode
// sessions in the terminal emulator it names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/drives.h"
#include "platform/session.h"
#include "platform/session_alias.h"
#include "processes.h"
#include "tree.h"

namespace {

// Each test writes an alias table, starts a name and reads back what the argument probe recorded.
// The probe takes its output file as first parameter and writes its working directory and then its
// other parameters there, one to a line. Which output file exists therefore tells which candidate
// ran.
class AliasTest : public ::testing::Test {
  protected:
    TempTree tmp;
    // The variables are set from tmp, so tmp has to be declared before them.
    ScopedEnv aliases{"KORVANE_ALIASES", tmp / "aliases"};
    ScopedEnv drives{"KORVANE_DRIVES", "C=/"};
    // Unset, so that a terminal named in the user's own environment cannot become a candidate.
    ScopedEnv terminal{"TERMINAL", std::nullopt};
    std::string probe = QuoteParameter(ARGPROBE);

    void SetUp() override { ReloadDriveMap(); }
    void TearDown() override { ReloadDriveMap(); }

    void Aliases(const std::string& text) { WriteText(tmp / "aliases", text); }
    // Quoted, so that a blank in the temporary path does not split it into two parameters.
    std::string Out(const char* name) { return QuoteParameter(tmp / name); }
    APIRET Start(const std::string& name, const std::string& params, uint16_t type = 0) {
        STARTDATA data;
        data.PgmName = name;
        data.PgmInputs = params;
        data.SessionType = type;
        data.WorkDir = tmp.Root();
        return DosStartSession(data, nullptr, nullptr);
    }
    std::vector<std::string> Args(const char* out) {
        std::vector<std::string> lines = ProbeOutput(tmp / out);
        // erase on an empty vector is undefined, and a probe that wrote nothing gives one.
        if (!lines.empty())
            lines.erase(lines.begin()); // the working directory
        return lines;
    }
};

// The first candidate is not installed and is passed over. In the second the words a and "b c"
// take the place of %*, between "fixed" and "end", and the quoted blank does not split its word.
// The name is found although its case differs from the table's.
TEST_F(AliasTest, FirstInstalledCandidateGetsTheParametersAtItsMark) {
    Aliases("# test table\n"
            "Probe.EXE = no-such-program-kvn %* | " +
            probe + " " + Out("probe") +
            " fixed %* end\n"
            "Cmd.EXE = " +
            probe + " " + Out("cmd") + "\n");
    ASSERT_EQ(Start("probe.exe", R"(a "b c")"), NO_ERROR);
    EXPECT_EQ(Args("probe"), (std::vector<std::string>{"fixed", "a", "b c", "end"}));
    // Without %* the parameters stay behind ("/k " means nothing to a Linux program).
    ASSERT_EQ(Start("CMD.EXE", "/k dir"), NO_ERROR);
    EXPECT_EQ(Args("cmd"), std::vector<std::string>{});
}

TEST_F(AliasTest, AFileOfThatNameWinsOverTheAlias) {
    std::string bin = tmp / "bin";
    MakeDatedDir(bin);
    ASSERT_EQ(symlink(ARGPROBE, (bin + "/Probe.EXE").c_str()), 0);
    ScopedEnv path("PATH", bin + ":/usr/bin:/bin");
    Aliases("Probe.EXE = " + probe + " " + Out("alias") + " %*\n");
    ASSERT_EQ(Start("Probe.EXE", Out("file") + " x"), NO_ERROR);
    EXPECT_EQ(Args("file"), std::vector<std::string>{"x"});
    EXPECT_FALSE(Exists(tmp / "alias"));
}

TEST_F(AliasTest, VariableNamesTheProgramAndIsSkippedWhenUnset) {
    Aliases("Ed.EXE = $KVN_TEST_EDITOR " + Out("var") + " %* | " + probe + " " + Out("next") +
            " %*\n");
    {
        // The unset variable makes the whole candidate drop out, its other words included, and the
        // one after the bar runs.
        ScopedEnv editor("KVN_TEST_EDITOR", std::nullopt);
        ASSERT_EQ(Start("Ed.EXE", "one"), NO_ERROR);
        EXPECT_EQ(Args("next"), std::vector<std::string>{"one"});
    }
    ScopedEnv editor("KVN_TEST_EDITOR", ARGPROBE);
    ASSERT_EQ(Start("Ed.EXE", "two"), NO_ERROR);
    EXPECT_EQ(Args("var"), std::vector<std::string>{"two"});
}

// Three ways to the same error: an entry whose candidates are all missing, a name with no entry,
// and the terminal, which has neither an entry nor the TERMINAL variable.
TEST_F(AliasTest, NoInstalledCandidateIsNotFound) {
    Aliases("Gone.EXE = no-such-program-kvn | /no/such/path\n");
    EXPECT_EQ(Start("Gone.EXE", ""), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Start("Other.EXE", ""), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Start(TerminalAliasName, ""), ERROR_FILE_NOT_FOUND);
}

struct TerminalCase {
    uint16_t sessionType;
    bool inTerminal;
};

// AliasTest is already a ::testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class TerminalTest : public AliasTest, public ::testing::WithParamInterface<TerminalCase> {};

// The terminal here is the probe, which records its command and does not run it. In a terminal
// case the program's path and parameters thus show up as the terminal's own, and the program's
// output file must not exist.
TEST_P(TerminalTest, TextModeSessionsRunInTheTerminal) {
    Aliases("(terminal) = no-such-term-kvn -e %* | " + probe + " " + Out("term") + " -e %*\n");
    ASSERT_EQ(Start(ARGPROBE, Out("prog") + " arg", GetParam().sessionType), NO_ERROR);
    if (GetParam().inTerminal) {
        EXPECT_EQ(Args("term"), (std::vector<std::string>{"-e", ARGPROBE, tmp / "prog", "arg"}));
        EXPECT_FALSE(Exists(tmp / "prog"));
    } else {
        EXPECT_EQ(Args("prog"), std::vector<std::string>{"arg"});
        EXPECT_FALSE(Exists(tmp / "term"));
    }
}

// The default and PM types start the program directly; the full-screen, windowable and both DOS
// types go through the terminal.
INSTANTIATE_TEST_SUITE_P(Types, TerminalTest,
                         ::testing::Values(TerminalCase{SSF_TYPE_DEFAULT, false},
                                           TerminalCase{SSF_TYPE_PM, false},
                                           TerminalCase{SSF_TYPE_FULLSCREEN, true},
                                           TerminalCase{SSF_TYPE_WINDOWABLEVIO, true},
                                           TerminalCase{SSF_TYPE_VDM, true},
                                           TerminalCase{SSF_TYPE_WINDOWEDVDM, true}));

// A bare (terminal) opens the user's shell. Top.EXE asks for the terminal twice, by its candidate
// and by its session type, and must still get a single "-e" in front of the program.
TEST_F(AliasTest, TerminalCandidatesRunInsideItOnce) {
    ScopedEnv shell("SHELL", "/bin/sh");
    Aliases("(terminal) = " + probe + " " + Out("term") +
            " -e %*\n"
            "Cmd.EXE = (terminal)\n"
            "Top.EXE = (terminal) " +
            probe + " " + Out("top") + " %*\n");
    ASSERT_EQ(Start("Cmd.EXE", "/k "), NO_ERROR);
    EXPECT_EQ(Args("term"), (std::vector<std::string>{"-e", "/bin/sh"}));
    // Without this the second check could read the output of the first start.
    unlink((tmp / "term").c_str());
    ASSERT_EQ(Start("Top.EXE", "x", SSF_TYPE_WINDOWABLEVIO), NO_ERROR);
    EXPECT_EQ(Args("term"), (std::vector<std::string>{"-e", ARGPROBE, tmp / "top", "x"}));
}

// The command processor's switches: /C runs the text in the user's shell and ends, /K runs it
// and stays in the shell; the text arrives whole, as typed.
TEST_F(AliasTest, CommandProcessorRunsWhatWasTypedWithKAndC) {
    ScopedEnv shell("SHELL", "/bin/sh");
    // The shell has to see the quotes and the arithmetic untouched: "a b" stays one word and
    // $((1+2)) becomes 3, which printf turns into "a b|3|".
    const std::string typed = "printf '%s|' \"a b\" $((1+2)) > " + QuoteParameter(tmp / "ran");
    struct Case {
        const char* params;
        std::vector<std::string> args; // as the terminal gets them
    };
    const std::string text = "echo 'x y'; ls \"*\"";
    // A switch with no text after it, no parameters at all and an unknown switch open a plain
    // shell. Blanks before the switch and its case do not matter. For /k an outer shell gets the
    // shell's path as $0 and the text as $1; it runs the text in a second shell, then replaces
    // itself with a fresh one. As a parameter the text needs no quoting of its own.
    const Case cases[] = {
        {"/k ", {"-e", "/bin/sh"}},
        {"", {"-e", "/bin/sh"}},
        {"/c ", {"-e", "/bin/sh"}},
        {"/C echo 'x y'; ls \"*\"", {"-e", "/bin/sh", "-c", text}},
        {"  /k echo 'x y'; ls \"*\"",
         {"-e", "/bin/sh", "-c", "\"$0\" -c \"$1\"; exec \"$0\"", "/bin/sh", text}},
        {"/x echo", {"-e", "/bin/sh"}},
    };
    Aliases("(terminal) = " + probe + " " + Out("term") + " -e %*\nCmd.EXE = (terminal)\n");
    for (const Case& c : cases) {
        unlink((tmp / "term").c_str());
        ASSERT_EQ(Start("Cmd.EXE", c.params), NO_ERROR) << c.params;
        EXPECT_EQ(Args("term"), c.args) << c.params;
    }
    // Run for real (a "terminal" that runs its command at once): both switches run the text.
    Aliases("(terminal) = env %*\nCmd.EXE = (terminal)\n");
    for (const char* option : {"/c ", "/k "}) {
        // The file left by /c would otherwise let /k pass without running anything.
        unlink((tmp / "ran").c_str());
        ASSERT_EQ(Start("Cmd.EXE", option + typed), NO_ERROR);
        // printf writes no line end: the one line read is the whole output.
        auto ran = [&] { return ReadLines(tmp / "ran") == std::vector<std::string>{"a b|3|"}; };
        // The command runs in a session of its own and may still be at work when the start
        // returns, so the file is polled.
        EXPECT_TRUE(WaitUntil(ran)) << option;
    }
}

// The program itself is there; the error comes from the terminal, and the program is not started
// without one instead.
TEST_F(AliasTest, TextModeWithoutTerminalIsNotFound) {
    Aliases("(terminal) = no-such-term-kvn -e %*\n");
    EXPECT_EQ(Start(ARGPROBE, Out("prog"), SSF_TYPE_WINDOWABLEVIO), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(Exists(tmp / "prog"));
}

// The first load finds no file and writes the default table, making the directories on the way.
// Once the file exists it is taken as it stands: the user's one line gives one entry, no default
// is mixed in, and loading leaves the text alone.
TEST_F(AliasTest, DefaultFileIsWrittenOnceAndThenTheUsersOwn) {
    std::string file = tmp / "cfg/korvane/aliases";
    ScopedEnv where("KORVANE_ALIASES", file);
    std::vector<AliasEntry> table = LoadAliasTable();
    EXPECT_TRUE(Exists(file));
    for (const char* name :
         {"(terminal)", "Cmd.EXE", "VaultKp.EXE", "FDiskPM.EXE", "SysLogPM.EXE", "SysLevel.EXE",
          "ClipOS2.EXE", "IconEdit.EXE", "e.exe", "View.EXE", "PMChkDsk.EXE", "PMFormat.EXE"}) {
        const AliasEntry* e = FindAlias(table, name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_FALSE(e->candidates.empty()) << name;
    }
    WriteText(file, "Mine.EXE = my-program\n");
    table = LoadAliasTable();
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].name, "Mine.EXE");
    EXPECT_EQ(ReadLines(file), std::vector<std::string>{"Mine.EXE = my-program"});
}

TEST_F(AliasTest, ALinkAtTheTemporaryNameIsNotWrittenThrough) {
    std::string file = tmp / "cfg/aliases";
    ScopedEnv where("KORVANE_ALIASES", file);
    ASSERT_EQ(mkdir((tmp / "cfg").c_str(), 0755), 0);
    WriteText(tmp / "victim", "kept\n");
    ASSERT_EQ(
        symlink((tmp / "victim").c_str(), (file + ".tmp." + std::to_string(getpid())).c_str()), 0);
    EXPECT_FALSE(LoadAliasTable().empty());
    EXPECT_EQ(ReadLines(tmp / "victim"), std::vector<std::string>{"kept"});
    EXPECT_FALSE(FindAlias(LoadAliasTable(), "Cmd.EXE") == nullptr);
}

// The order of the places: KORVANE_ALIASES, then XDG_CONFIG_HOME, then .config under HOME. The one
// ahead has to be unset before the next can be seen.
TEST_F(AliasTest, FileLivesUnderTheConfigHome) {
    ScopedEnv where("KORVANE_ALIASES", std::nullopt);
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", tmp / "xdg");
        EXPECT_EQ(AliasFilePath(), tmp / "xdg/korvane/aliases");
    }
    ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", tmp / "home");
    EXPECT_EQ(AliasFilePath(), tmp / "home/.config/korvane/aliases");
}

TEST(AliasParseTest, LinesCommentsQuotesAndRepeats) {
    // Comments, the blank line and the line without an equals sign give no entry. The last line
    // replaces the first A.EXE whole, candidates included, because names are compared without
    // case; two entries remain.
    std::vector<AliasEntry> t =
        ParseAliasTable("; comment\n"
                        "  # another\n"
                        "\n"
                        "no equals sign\n"
                        "A.EXE = first\n"
                        "B.EXE = \"my prog\" \"x|y\" | (terminal) vi %*|\r\n"
                        "a.exe = second | third\n");
    ASSERT_EQ(t.size(), 2u);
    const AliasEntry* b = FindAlias(t, "b.exe");
    ASSERT_NE(b, nullptr);
    // A bar inside quotes belongs to its word, and the bar at the line's end adds no empty
    // candidate. The (terminal) mark becomes a flag and does not stay among the words.
    ASSERT_EQ(b->candidates.size(), 2u);
    EXPECT_EQ(b->candidates[0].words, (std::vector<std::string>{"my prog", "x|y"}));
    EXPECT_FALSE(b->candidates[0].inTerminal);
    EXPECT_EQ(b->candidates[1].words, (std::vector<std::string>{"vi", "%*"}));
    EXPECT_TRUE(b->candidates[1].inTerminal);
    const AliasEntry* a = FindAlias(t, "A.EXE");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->candidates.size(), 2u);
    EXPECT_EQ(a->candidates[0].words, std::vector<std::string>{"second"});
}

} // namespace
