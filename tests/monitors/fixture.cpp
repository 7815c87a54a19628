// SPDX-License-Identifier: MIT
#include "fixture.h"

#include "core/appstate.h"
#include "monitors/monitor.h"
#include "services/seams.h"

// Resets the state the monitor tests share and collects sink messages in one process-wide list.
// Each new MessageCapture clears that list and its destructor unsets the sink, so captures must
// not overlap.
void FreshState() {
    ResetAppState();
    ResetMonitors();
}

namespace {
std::vector<CapturedMessage> g_messages;
void Capture(GuiHandle, APIRET rc, const char* text) {
    g_messages.push_back({static_cast<unsigned>(rc), text});
}
} // namespace

MessageCapture::MessageCapture() {
    g_messages.clear();
    Seam.ErrorBox = Capture;
}
MessageCapture::~MessageCapture() {
    Seam.ErrorBox = nullptr;
}
const std::vector<CapturedMessage>& MessageCapture::messages() const {
    return g_messages;
}
