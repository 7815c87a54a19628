// SPDX-License-Identifier: MIT
#include "platform/nls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "../scoped_env.h"
#include "temptree.h"

TEST(Nls, TimeFormats) {
    // iTime is 1 for a 24-hour clock and 0 for a 12-hour one, and sep is the text between hour and
    // minute. Where there is none ("%H%M"), or no hour at all ("" and "%%H", an escaped percent
    // sign), the result is 24-hour with ':'. The sign 時 takes several bytes and cannot fit the
    // one-character separator, so ':' stands in for it.
    const struct {
        const char* fmt;
        int32_t iTime;
        char sep;
    } cases[] = {
        {"%H:%M:%S", 1, ':'},
        {"%I:%M:%S %p", 0, ':'},
        {"%r", 0, ':'},
        {"%T", 1, ':'},
        {"%R", 1, ':'},
        {"%H.%M.%S", 1, '.'},
        {"%Hh%M", 1, 'h'},
        {"%l:%M %p", 0, ':'},
        {"%OH:%OM:%OS", 1, ':'},
        {"%p %I時%M分", 0, ':'},
        {"%-I:%M", 0, ':'},
        {"%H%M", 1, ':'},
        {"", 1, ':'},
        {"%%H", 1, ':'},
    };
    for (const auto& c : cases) {
        NationalTimeFormat f = ParseTimeFormat(c.fmt);
        EXPECT_EQ(f.iTime, c.iTime) << c.fmt;
        EXPECT_EQ(f.sTime[0], c.sep) << c.fmt;
        EXPECT_EQ(f.sTime[1], 0) << c.fmt;
    }
}

TEST(Nls, FromTheLocale) {
    {
        // LC_ALL overrides LC_TIME and LANG, so the result does not depend on the user's settings.
        ScopedEnv all("LC_ALL", "C");
        NationalTimeFormat f = QueryNationalTimeFormat();
        EXPECT_EQ(f.iTime, 1);
        EXPECT_EQ(f.sTime[0], ':');
        std::string v;
        ASSERT_TRUE(QueryPmNational("iTime", v));
        EXPECT_EQ(v, "1");
        ASSERT_TRUE(QueryPmNational("sTime", v));
        EXPECT_EQ(v, ":");
        // A key that is not served returns false.
        EXPECT_FALSE(QueryPmNational("iDate", v));
    }
    // A 12-hour locale compiled for the test: en_US writes its times with %r.
    TempTree d;
    // A slash in the output name makes localedef write a directory there instead of adding to the
    // system's archive. Its last part must equal the LC_TIME value set below, as LOCPATH is
    // searched by that name.
    std::string cmd = "localedef -i en_US -f UTF-8 " + d.Root() + "/en_US.UTF-8 >/dev/null 2>&1";
    if (system(cmd.c_str()) != 0)
        GTEST_SKIP() << "localedef cannot build en_US";
    // In a child: glibc keeps a few bytes of every locale loaded through LOCPATH, which a
    // leak checker would count against this test.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("LOCPATH", d.Root().c_str(), 1);
        // A value left in LC_ALL would win over LC_TIME.
        unsetenv("LC_ALL");
        setenv("LC_TIME", "en_US.UTF-8", 1);
        std::string v;
        bool ok = QueryNationalTimeFormat().iTime == 0 && QueryPmNational("iTime", v) && v == "0";
        // _exit skips destructors and exit handlers, which belong to the parent's copy of the
        // test. The exit status carries the verdict.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status, so WIFEXITED is asked first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "en_US reads as 24-hour";
}
