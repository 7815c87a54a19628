// SPDX-License-Identifier: MIT
// The main of the GUI tests: one application for all cases. Listing the cases (test
// discovery, which runs without the tests' environment) needs no display.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

#include "temptree.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // A runtime directory of this process's own: the offscreen window list lives there, and
    // cases that run side by side must not see each other's windows.
    std::optional<TempTree> runtime;
    try {
        runtime.emplace("test-run");
        chmod(runtime->Root().c_str(), 0700); // as a runtime folder must be
        setenv("XDG_RUNTIME_DIR", runtime->Root().c_str(), 1);
    } catch (const std::exception&) {
        // Without one the cases still run, only not side by side.
    }
    int rc;
    {
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    return rc;
}
