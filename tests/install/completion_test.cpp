// SPDX-License-Identifier: MIT
// The bash completions as a user's shell meets them: bash with bash-completion loaded finds
// them by command name in a data directory (XDG_DATA_DIRS, as for an installed prefix), has
// them registered (complete -p) and completes switches in any case and spoolmar's queue
// names from a private print server, the default one or the one /C names.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "cupsd_harness.h"
#include "temptree.h"

using cupsd_harness::Cupsd;
using cupsd_harness::ProgramResult;
using cupsd_harness::QueueSpec;

namespace {

// Loads the completion of the command as the shell does at the first Tab, prints what
// `complete -p` says of it, then the candidates for the words given (the last one the word
// being completed), one a line.
const char kDriver[] = R"(
. "$BASH_COMPLETION_SCRIPT" || exit 3
cmd=$1; shift
__load_completion "$cmd" || exit 4
complete -p "$cmd" || exit 5
COMP_WORDS=("$cmd" "$@"); COMP_CWORD=$#
COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}
registered=$(complete -p "$cmd")
[[ $registered =~ -F\ ([^ ]+) ]] || exit 6
COMPREPLY=()
"${BASH_REMATCH[1]}" "$cmd" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
printf '%s\n' "${COMPREPLY[@]}"
)";

class Completion : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(cupsd_.Start()) << cupsd_.Error();
        // A name a shell would split ("Q;x") is offered quoted.
        for (const char* name : {"LaserQ", "Plotter", "Q;x"}) {
            QueueSpec queue;
            queue.name = name;
            ASSERT_TRUE(cupsd_.AddQueue(queue)) << cupsd_.ErrorLogTail();
        }
    }

    // The candidates after `complete -p`'s line, with CUPS_SERVER `server` (empty: unset).
    std::string Complete(std::vector<std::string> words, const std::string& server) {
        std::vector<std::string> argv = {"bash", "--norc", "--noprofile", "-c", kDriver, "bash"};
        argv.insert(argv.end(), words.begin(), words.end());
        const char* path = getenv("PATH");
        ProgramResult r = cupsd_harness::RunProgram(
            argv, {"BASH_COMPLETION_SCRIPT=" BASH_COMPLETION_SCRIPT,
                   "XDG_DATA_DIRS=" KORVANE_BUILD_DIR "/share",
                   "BASH_COMPLETION_USER_DIR=" + home_.Root() + "/none", "HOME=" + home_.Root(),
                   "PATH=" KORVANE_BIN_DIR ":" + std::string(path ? path : "/usr/bin:/bin"),
                   "CUPS_SERVER=" + server});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }

    Cupsd cupsd_;
    TempTree home_;
};

TEST_F(Completion, ProgramsAreRegisteredAndCompleteTheirSwitches) {
    struct Case {
        std::vector<std::string> words;
        std::string candidates;
    } cases[] = {
        {{"quibb", "/l"}, "/LN\n/LA\n/LW\n"},
        {{"quibb", "/lw"}, "/LW\n"}, // any case, as the tools read it
        {{"quibb", "'*.txt'", "/A"}, "/A\n/AD\n"},
        {{"twindle", "-"}, "-S\n-D\n-A\n-I\n--help\n--version\n"},
        {{"stopko", "--"}, "--help\n--version\n"},
        {{"korvane", "/"}, "/C\n/D\n"},
        {{"spoolmar", "-p"}, "-P\n"},
    };
    for (const Case& k : cases) {
        std::string label = k.words[0] + " " + k.words.back();
        std::string out = Complete(k.words, "");
        std::string registered = "complete -F _korvane_tool " + k.words[0] + "\n";
        ASSERT_EQ(out.substr(0, registered.size()), registered) << label << "\n" << out;
        EXPECT_EQ(out.substr(registered.size()), k.candidates) << label;
    }
}

TEST_F(Completion, SpoolmarOffersTheServersQueues) {
    const std::string registered = "complete -F _korvane_tool spoolmar\n";
    struct Case {
        std::vector<std::string> words;
        std::string server; // CUPS_SERVER
        std::string candidates;
    } cases[] = {
        {{"spoolmar", ""}, cupsd_.Socket(), "ALL\nLaserQ\nPlotter\nQ\\;x\n"},
        {{"spoolmar", "la"}, cupsd_.Socket(), "LaserQ\n"},
        {{"spoolmar", "q"}, cupsd_.Socket(), "Q\\;x\n"},
        {{"spoolmar", "/H", "P"}, cupsd_.Socket(), "Plotter\n"},
        // The server -C names, not the default one (which here does not exist); a socket's
        // path goes with -C, as "/C/..." is a path and no switch.
        {{"spoolmar", "-C" + cupsd_.Socket(), "L"}, home_.Root() + "/no.sock", "LaserQ\n"},
        {{"spoolmar", "/C" + cupsd_.Socket(), "L"}, home_.Root() + "/no.sock", "\n"},
        // No server answers: ALL alone, at once.
        {{"spoolmar", ""}, home_.Root() + "/no.sock", "ALL\n"},
    };
    for (const Case& k : cases) {
        std::string out = Complete(k.words, k.server);
        ASSERT_EQ(out.substr(0, registered.size()), registered) << out;
        EXPECT_EQ(out.substr(registered.size()), k.candidates) << k.words.back();
    }
}

} // namespace
