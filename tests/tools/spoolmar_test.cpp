// SPDX-License-Identifier: MIT
// The built spoolmar against a private cupsd: exact output and exit codes.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "cupsd_suite.h"

using cupsd_harness::Cupsd;
using cupsd_harness::ProgramResult;
using cupsd_harness::QueueSpec;
using cupsd_harness::Utf8Description;

namespace {

const std::string Banner = "SPOOLMAR 2.1, by Dremmox (?=help)\n\n";
const std::string RawParms =
    "copies=1 number-up=1 print-color-mode=monochrome print-quality=normal";
const std::string LongName = "AQueueNameOfThirtyOneCharacter"; // 30: beyond the old 27

// The expected listing of one queue. The constants below use aggregate initialization, so field
// order matters: inserting or moving a field shifts their values. The defaults describe a released
// raw queue without jobs at priority 50, which is why InkBlock can stop after its separator file.
struct Block {
    std::string name, description, processor = "raw", parms = RawParms,
                                   driver = "Local Raw Printer", sepFile;
    int jobs = 0, priority = 50;
    bool held = false;
    std::string port = "/dev/null";

    std::string Text() const {
        return "Queue Name:     " + name + "\n" + "  Print Desc:   " + description + "\n" +
               "  Print Proc:   " + processor + "\n" + "  Print Parms:  " + parms + "\n" +
               "  Print Driver: " + driver + "\n" + "  Sep File:     " + sepFile + "\n" +
               "  No Jobs:      " + std::to_string(jobs) + "\n" +
               "  Priority:     " + std::to_string(priority) + "\n" +
               (held ? "  Status:       Held\n" : "  Status:       Released\n") +
               "  Print Port:   " + port + "\n\n";
    }
};

// EmptyQ with no description, InkQ released and empty, LaserQ held with two jobs, NetQ a
// network device, and a queue whose name is longer than 27 characters.
const Block EmptyBlock{"EmptyQ", "", "raw", RawParms, "Local Raw Printer", "", 0, 50, true};
const Block InkBlock{"InkQ", "Inkjet colour", "raw", RawParms, "Local Raw Printer", ""};
const Block LaserBlock{"LaserQ",
                       "Laser printer, 2nd floor",
                       "raw",
                       RawParms,
                       "Local Raw Printer",
                       "standard,none",
                       2,
                       70,
                       true};
// NetQ is the one queue with an ipp URI in SetUp; it is expected to show another driver name and
// an empty port, hence the explicit last value in place of the /dev/null default.
const Block NetBlock{"NetQ", Utf8Description, "raw", RawParms, "Remote Printer", "", 0, 50, true,
                     ""};
const Block LongBlock{LongName, "long name", "raw", RawParms, "Local Raw Printer", "", 1, 50, true};

// The closing line counts the queues on the server, not those listed or acted on, so tests that
// name a single queue still expect Count(5).
std::string Count(int n) {
    return "\n" + std::to_string(n) + " print queues configured.\n";
}

class Spoolmar : public cupsd_harness::CupsdSuite<true, false> {
  protected:
    // The standard queues, one with an empty description and one with a long name.
    std::vector<QueueSpec> StartingQueues() const override {
        std::vector<QueueSpec> queues = cupsd_harness::StandardQueues();
        queues.insert(queues.begin(), {"EmptyQ", "file:/dev/null", "", {}, true, 0});
        queues.push_back({LongName, "file:/dev/null", "long name", {}, true, 1});
        return queues;
    }
    void SetUp() override {
        CupsdSuite::SetUp();
        // lpadmin cannot set an empty printer-info, so clear it on the server the CUPS way.
        ASSERT_EQ(server_->Client({"lpadmin", "-p", "EmptyQ", "-D", ""}).exitCode, 0);
    }

    static ProgramResult Run(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {SPOOLMAR_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        return cupsd_harness::RunProgram(argv, {server_->ServerEnv()});
    }
};

// The long name comes first because it begins with A; the expected text follows the server's
// order, not the order of creation.
TEST_F(Spoolmar, InformationOnEveryQueue) {
    ProgramResult r = Run({});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The server's order: names without regard to case.
    EXPECT_EQ(r.out, Banner + LongBlock.Text() + EmptyBlock.Text() + InkBlock.Text() +
                         LaserBlock.Text() + NetBlock.Text() + Count(5));
    EXPECT_EQ(r.err, "");
}

// The third list shows that an unknown option such as /x does not stop the run and that a later -I
// replaces /H. LaserQ is held from the start, so it is the listing in place of a "queue held" line
// that proves no hold was done.
TEST_F(Spoolmar, InformationOnOneQueue) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"laserq"}, {"LASERQ", "/i"}, {"/H", "/x", "-I", "LaserQ"}}) {
        ProgramResult r = Run(args);
        EXPECT_EQ(r.exitCode, 0) << args[0];
        EXPECT_EQ(r.out, Banner + LaserBlock.Text() + Count(5)) << args[0];
    }
    EXPECT_TRUE(server_->Stopped("LaserQ"));
    EXPECT_FALSE(server_->Stopped("InkQ"));
}

TEST_F(Spoolmar, LongDescriptionIsPrintedWhole) {
    const std::string text(300, 'd');
    ASSERT_TRUE(server_->Client({"lpadmin", "-p", "InkQ", "-D", text}).exitCode == 0);
    Block ink = InkBlock;
    ink.description = text;
    EXPECT_EQ(Run({"InkQ"}).out, Banner + ink.Text() + Count(5));
}

// The steps build on each other within one test: LaserQ is purged while held and only then
// released, so no job is left to print. The job on the long-named queue must survive, which shows
// that the purge touched one queue only.
TEST_F(Spoolmar, ActionOnOneQueue) {
    ProgramResult r = Run({"inkq", "/H"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, Banner + "InkQ queue held\n" + Count(5));
    EXPECT_TRUE(server_->Stopped("InkQ"));

    r = Run({"-p", "LaserQ"});
    EXPECT_EQ(r.out, Banner + "LaserQ queue purged\n" + Count(5));
    EXPECT_EQ(server_->ActiveJobs("LaserQ"), 0);
    EXPECT_EQ(server_->ActiveJobs(LongName), 1);

    r = Run({"LaserQ", "/r"});
    EXPECT_EQ(r.out, Banner + "LaserQ queue released\n" + Count(5));
    EXPECT_FALSE(server_->Stopped("LaserQ"));

    // The count is the enumeration's, taken before the delete.
    r = Run({"/D", "NetQ"});
    EXPECT_EQ(r.out, Banner + "NetQ queue deleted\n" + Count(5));
    EXPECT_EQ(server_->QueueNames().size(), 4u);
}

TEST_F(Spoolmar, LastQueueNameAndLastActionWin) {
    // One run carries out one action: LaserQ is purged, and InkQ, released by SetUp, must still be
    // released, so neither the earlier name nor the earlier /H had an effect.
    ProgramResult r = Run({"InkQ", "/H", "LaserQ", "/P"});
    EXPECT_EQ(r.out, Banner + "LaserQ queue purged\n" + Count(5));
    EXPECT_FALSE(server_->Stopped("InkQ"));
}

TEST_F(Spoolmar, ActionOnAllQueues) {
    // Listed in the server's order, since the action lines are expected in that order.
    const std::string names[] = {LongName, "EmptyQ", "InkQ", "LaserQ", "NetQ"};
    struct Case {
        std::vector<std::string> args;
        // The cases share one set of queues, so /D has to come last. The first gives no name and
        // relies on ALL being the default; the others spell it in different cases.
        const char* line;
    } cases[] = {{{"/P"}, " queue purged\n"},
                 {{"all", "/H"}, " queue held\n"},
                 {{"ALL", "/R"}, " queue released\n"},
                 {{"/D", "All"}, " queue deleted\n"}};
    for (const Case& c : cases) {
        std::string expected = Banner;
        for (const std::string& n : names)
            expected += n + c.line;
        ProgramResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.line;
        EXPECT_EQ(r.out, expected + Count(5));
        if (c.args[0] == "/P") {
            for (const std::string& n : names)
                EXPECT_EQ(server_->ActiveJobs(n), 0) << n;
        }
    }
    EXPECT_TRUE(server_->QueueNames().empty());
}

TEST_F(Spoolmar, NamesAreMatchedWhole) {
    // Longer than 27 characters: matched as given, not by a cut-down first part.
    ProgramResult r = Run({LongName, "/H"});
    EXPECT_EQ(r.out, Banner + LongName + " queue held\n" + Count(5));
    // Near misses in both directions: LaserQ with 30 extra characters, the first 27 of the 30
    // characters in LongName, and the bare prefix Laser. A name without a match is no error: the
    // run exits with 0 and prints just the count.
    for (const std::string& name : {std::string("NoSuchQ"), "LaserQ" + std::string(30, 'x'),
                                    LongName.substr(0, 27), std::string("Laser")}) {
        r = Run({name, "/P"});
        EXPECT_EQ(r.exitCode, 0) << name;
        EXPECT_EQ(r.out, Banner + Count(5)) << name;
    }
    EXPECT_EQ(server_->ActiveJobs("LaserQ"), 2);
}

TEST_F(Spoolmar, Usage) {
    const std::string usage = "Usage: qname [/Cc /I /H /R /P /D]\n"
                              "\tqname  ALL or queue name      default=ALL\n"
                              "\t/Cc    where c=computer name  default=local\n"
                              "\t/I     queue information      default\n"
                              "\t/H     hold queue\n"
                              "\t/R     release queue\n"
                              "\t/P     purge queue\n"
                              "\t/D     delete queue\n"
                              "\t?      help\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"?"}, {"/P", "?help", "LaserQ"}}) {
        ProgramResult r = Run(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, Banner + usage);
    }
    EXPECT_EQ(server_->ActiveJobs("LaserQ"), 2); // the purge before "?" was never done
}

TEST_F(Spoolmar, NamedComputer) {
    ProgramResult r = Run({"/C" + server_->TcpServer(), "LaserQ"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, Banner + LaserBlock.Text() + Count(5));
    // An empty /C is the default server.
    EXPECT_EQ(Run({"/C", "InkQ"}).out, Banner + InkBlock.Text() + Count(5));
}

TEST_F(Spoolmar, ComputerThatDoesNotAnswer) {
    // NERR_InvalidComputer (2351) as an exit status: its low byte.
    for (const char* computer : {"/C127.0.0.1:1", "-cbad name!", "-C/nonexistent/cups.sock"}) {
        ProgramResult r = Run({computer, "/P"});
        EXPECT_EQ(r.exitCode, 2351 & 0xFF) << computer;
        EXPECT_EQ(r.out, Banner) << computer;
    }
    EXPECT_EQ(server_->ActiveJobs("LaserQ"), 2);
}

TEST_F(Spoolmar, DefaultServerNotRunning) {
    // Calls RunProgram directly because Run would pass the environment of the live server; here
    // CUPS_SERVER names a socket that is not there. 2161 leaves 113 in the low byte.
    ProgramResult r =
        cupsd_harness::RunProgram({SPOOLMAR_BIN}, {"CUPS_SERVER=" + server_->Dir() + "/none.sock"});
    EXPECT_EQ(r.exitCode, 2161 & 0xFF); // NERR_SpoolerNotLoaded
    EXPECT_EQ(r.out, Banner);
}

TEST_F(Spoolmar, FailedActionEndsTheRun) {
    // LaserQ may be looked at but not acted on: the run stops there with ERROR_ACCESS_DENIED.
    ASSERT_EQ(
        server_->Client({"lpadmin", "-p", "LaserQ", "-o", "printer-op-policy=locked"}).exitCode, 0);
    ProgramResult r = Run({"/P"});
    EXPECT_EQ(r.exitCode, 5);
    // The three queues enumerated before LaserQ stay purged, nothing is undone, and both NetQ and
    // the closing count are missing because the run ended early.
    EXPECT_EQ(r.out, Banner + LongName + " queue purged\nEmptyQ queue purged\nInkQ queue purged\n");
    EXPECT_EQ(server_->ActiveJobs("LaserQ"), 2);
}

} // namespace
