// SPDX-License-Identifier: MIT
// A suite of tests over one private cupsd: started once for the suite, its queues set anew
// from the suite's table before each test, so that no test sees what another left.
#pragma once
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "cupsd_harness.h"

namespace cupsd_harness {

// Tcp: the scheduler listens on 127.0.0.1 too. AsDefault: the process's own CUPS calls go to
// it (CUPS_SERVER).
template <bool Tcp, bool AsDefault> class CupsdSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<Cupsd>();
        if (server_->Start(Tcp) && AsDefault)
            server_->UseAsDefault();
    }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        ASSERT_TRUE(server_->Running()) << server_->Error();
        ASSERT_TRUE(server_->SetQueues(StartingQueues())) << server_->Error();
    }
    // The queues every test of the suite starts with.
    virtual std::vector<QueueSpec> StartingQueues() const = 0;

    static inline std::unique_ptr<Cupsd> server_;
};

} // namespace cupsd_harness
