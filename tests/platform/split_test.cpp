// SPDX-License-Identifier: MIT
// The parameter string's splitting rules, and quoting a single argument for them.
#include <gtest/gtest.h>

#include "platform/session.h"

namespace {

// Checks SplitParameters against a table of strings and expected arguments, then checks
// QuoteParameter by splitting its result again. Blanks and tabs separate arguments only outside
// quotes, and a doubled quote inside quotes stands for one quote. The second test leans on the
// splitter, so a mistake there can fail both.
struct SplitCase {
    const char* input;
    std::vector<std::string> args;
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, Splits) {
    EXPECT_EQ(SplitParameters(GetParam().input), GetParam().args) << GetParam().input;
}

// Quotes may open in the middle of an argument: a"b c"d is the single argument ab cd. An empty
// pair makes an empty argument, while blanks alone make none.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTest,
    ::testing::Values(SplitCase{"", {}}, SplitCase{" \t ", {}}, SplitCase{"/k ", {"/k"}},
                      SplitCase{"  a\t b  ", {"a", "b"}},
                      SplitCase{R"("C:\Program Files\my notes.txt" next)",
                                {R"(C:\Program Files\my notes.txt)", "next"}},
                      SplitCase{R"(a"b c"d)", {"ab cd"}}, SplitCase{R"("")", {""}},
                      SplitCase{R"(a "" b)", {"a", "", "b"}},
                      SplitCase{R"("say ""hi""")", {R"(say "hi")"}},
                      SplitCase{R"("left open  )", {"left open  "}},
                      // Backslashes are ordinary, also before a quote.
                      SplitCase{R"(C:\dir\ "x\" y)", {R"(C:\dir\)", R"(x\)", "y"}},
                      // Nothing a shell would act on means anything here.
                      SplitCase{"$HOME;rm -rf *|x>y `id` $(id)",
                                {"$HOME;rm", "-rf", "*|x>y", "`id`", "$(id)"}}));

TEST(QuoteParameterTest, SplitsBackToTheOneArgument) {
    for (const std::string arg : {"", "plain", "with blank", R"(say "hi")", R"(ends\)", R"(")",
                                  R"("")", "tab\there", "-rf"}) {
        std::vector<std::string> args = SplitParameters(QuoteParameter(arg));
        // The empty string must come back as one empty argument, not as none. The size is asserted
        // first because args[0] needs an element.
        ASSERT_EQ(args.size(), 1u) << arg;
        EXPECT_EQ(args[0], arg);
    }
}

} // namespace
