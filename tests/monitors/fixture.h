// SPDX-License-Identifier: MIT
// Small fixtures for the monitor tests: a temporary tree (TempTree, tests/support),
// environment variables set for one test, a fresh state record and the messages handed out.
#pragma once
#include "../scoped_env.h"
#include <string>
#include <vector>

#include "temptree.h"

// The state record at its process-start values, with every monitor off.
void FreshState();

// Messages the monitors hand to the message sink while one of these lives.
struct CapturedMessage {
    unsigned rc;
    std::string text;
};
class MessageCapture {
  public:
    MessageCapture();
    ~MessageCapture();
    const std::vector<CapturedMessage>& messages() const;
};
