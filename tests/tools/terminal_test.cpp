// SPDX-License-Identifier: MIT
// Names the walking tools print, on a terminal (a real one, under script) and into a pipe:
// on the terminal no name sends a control character or forges a line; into a pipe every byte
// is the name's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include "output.h"
#include "tool_runner.h"
#include "tree.h"

namespace {

// Names a user may be handed: an escape sequence that retitles and clears the terminal, a
// line feed, a C1 control (CSI, U+009B), a raw 0x9B byte (no UTF-8), and plain UTF-8.
const std::string kEvil = "evil\x1b]0;pwned\a\x1b[2J.txt";
const std::string kTwoLines = "two\nlines.txt";
const std::string kC1 = "c1\xc2\x9b.txt";
const std::string kRaw = "raw\x9b.txt";
const std::string kUtf8 = "\xc3\xa9t\xc3\xa9.txt";
// A directory's name goes into every path below it.
const std::string kDir = "dir\x1b[1m";

class TerminalTest : public ::testing::Test {
  protected:
    TempTree c;
    void SetUp() override {
        MakeDatedDir(c / kDir);
        for (const std::string* name : {&kEvil, &kTwoLines, &kC1, &kRaw, &kUtf8}) {
            MakeFile(c / *name, 1);
            MakeFile(c / (kDir + "/" + *name), 1); // a twin of each for twindle
        }
    }
    ToolCall Call(const char* program, std::vector<std::string> args) {
        ToolCall call;
        call.program = ToolPath(program);
        call.args = std::move(args);
        call.cwd = c.Root();
        call.drives = "C=" + c.Root();
        return call;
    }
    // The same call with standard output and error on a terminal: script runs it on a pty and
    // copies what the terminal got.
    ToolResult OnTerminal(const ToolCall& call) {
        std::string command = "exec '" + call.program + "'";
        for (const std::string& a : call.args)
            command += " '" + a + "'";
        ToolCall through = call;
        through.program = "/usr/bin/script";
        through.args = {"-qec", command, "/dev/null"};
        return RunTool(through);
    }
};

// What reached the terminal holds no control character but the line ends, shows every name
// by the one visible rule, and has one line per listed file.
void ExpectShown(const ToolResult& r, const std::string& label, size_t listed) {
    for (char ch : r.out) {
        const unsigned char u = static_cast<unsigned char>(ch);
        EXPECT_FALSE((u < 0x20 && u != '\r' && u != '\n') || u == 0x7f)
            << label << ": control byte " << int(u) << " reached the terminal";
    }
    EXPECT_EQ(r.out.find("\xc2\x9b"), std::string::npos) << label;
    EXPECT_EQ(r.out.find("\x9b."), std::string::npos) << label;
    const std::string shownDir = "\\dir\\e[1m\\";
    for (const char* shown : {"evil\\e]0;pwned\\x07\\e[2J.txt", "two\\nlines.txt", "c1\\x9B.txt",
                              "raw\xef\xbf\xbd.txt", "\xc3\xa9t\xc3\xa9.txt"}) {
        EXPECT_NE(r.out.find(std::string("C:\\") + shown), std::string::npos) << label << shown;
        EXPECT_NE(r.out.find(std::string("C:") + shownDir + shown), std::string::npos)
            << label << shown;
    }
    size_t lines = 0;
    for (const std::string& line : SplitLines(r.out))
        lines += line.find("  C:\\") != std::string::npos;
    EXPECT_EQ(lines, listed) << label << "\n" << r.out;
}

TEST_F(TerminalTest, NamesOnATerminalAreShownNotSent) {
    ToolResult q = OnTerminal(Call("quibb", {"*.txt"}));
    EXPECT_EQ(q.exitCode, 0) << q.out;
    ExpectShown(q, "quibb", 10);
    ToolResult t = OnTerminal(Call("twindle", {}));
    EXPECT_EQ(t.exitCode, 0) << t.out;
    ExpectShown(t, "twindle", 10);
    // Messages on standard error quote arguments by the same rule.
    for (const char* program : {"quibb", "twindle"}) {
        ToolResult r = OnTerminal(Call(program, {"/x/\x1b[2J"}));
        EXPECT_EQ(r.exitCode, 2) << program;
        EXPECT_NE(r.out.find("directory: /x/\\e[2J\r\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << program;
    }
    ToolResult opt = OnTerminal(Call("spoolmar", {"--\x1b[2J"}));
    EXPECT_EQ(opt.exitCode, 2);
    EXPECT_NE(opt.out.find("unknown option --\\e[2J "), std::string::npos) << opt.out;
}

TEST_F(TerminalTest, NamesIntoAPipeAreTheirBytes) {
    ToolResult q = RunTool(Call("quibb", {"*.txt"}));
    ToolResult t = RunTool(Call("twindle", {}));
    EXPECT_EQ(q.exitCode, 0);
    EXPECT_EQ(t.exitCode, 0);
    for (const std::string* name : {&kEvil, &kTwoLines, &kC1, &kRaw, &kUtf8}) {
        for (const ToolResult* r : {&q, &t}) {
            EXPECT_NE(r->out.find("  C:\\" + *name + "\n"), std::string::npos) << *name;
            EXPECT_NE(r->out.find("  C:\\" + kDir + "\\" + *name + "\n"), std::string::npos)
                << *name;
        }
    }
    ToolResult r = RunTool(Call("quibb", {"/x/\x1b[2J"}));
    EXPECT_NE(r.err.find("directory: /x/\x1b[2J\n"), std::string::npos) << r.err;
}

} // namespace
