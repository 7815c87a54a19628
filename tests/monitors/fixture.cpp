// SPDX-License-Identifier: MIT
#include "fixture.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/appstate.h"
#include "monitors/monitor.h"
#include "monitors/seams.h"

TempDir::TempDir() {
    char tmpl[] = "/tmp/korvane-monitors-XXXXXX";
    path_ = mkdtemp(tmpl) ? tmpl : "";
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

void MakeSparseFile(const std::string& path, unsigned long long size) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd >= 0) {
        if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        }
        close(fd);
    }
}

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
    SetMessageSink(Capture);
}
MessageCapture::~MessageCapture() {
    SetMessageSink(nullptr);
}
const std::vector<CapturedMessage>& MessageCapture::messages() const {
    return g_messages;
}
