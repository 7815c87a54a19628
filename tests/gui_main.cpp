// SPDX-License-Identifier: MIT
// The main of the GUI tests: one application for all cases. Listing the cases (test
// discovery, which runs without the tests' environment) needs no display.
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // A runtime directory of this process's own: the offscreen window list lives there, and
    // cases that run side by side must not see each other's windows.
    char runtime[] = "/tmp/korvane-test-run-XXXXXX";
    const bool own = mkdtemp(runtime) != nullptr;
    if (own)
        setenv("XDG_RUNTIME_DIR", runtime, 1);
    int rc;
    {
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    if (own) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
    }
    return rc;
}
