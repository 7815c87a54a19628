// SPDX-License-Identifier: MIT
#include "core/seam.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "platform/codepage.h"

ShellSeam Seam;

namespace {

struct QueuedBox {
    HWND owner;
    std::string text;
    std::string title;
    uint32_t style;
};

// A box repeated while one is up is shown once; an unattended machine gathers at most this
// many.
constexpr size_t MostQueued = 8;

std::mutex QueueLock;
std::deque<QueuedBox> Queue;
bool DrainAsked = false;
bool Draining = false;
thread_local int DeferDepth = 0;

// Shows the queued boxes one after the other. A box raised while one is up joins the queue
// and follows it, rather than opening on top of it.
void Drain() {
    {
        std::lock_guard<std::mutex> g(QueueLock);
        DrainAsked = false;
        if (Draining)
            return;
        Draining = true;
    }
    for (;;) {
        QueuedBox box;
        {
            std::lock_guard<std::mutex> g(QueueLock);
            if (Queue.empty() || !Seam.MessageBox) {
                Draining = false;
                return;
            }
            box = std::move(Queue.front());
            Queue.pop_front();
        }
        Seam.MessageBox(box.owner, box.text.c_str(), box.title.c_str(), box.style);
    }
}

bool Queued(HWND owner, const char* text, const char* title, uint32_t style) {
    if (DeferDepth == 0 || !Seam.Defer || (style & MB_BUTTONMASK) != MB_OK)
        return false;
    bool ask = false;
    {
        std::lock_guard<std::mutex> g(QueueLock);
        bool repeated = false;
        for (const QueuedBox& b : Queue)
            repeated = repeated || (b.text == text && b.title == title);
        if (!repeated && Queue.size() < MostQueued)
            Queue.push_back(QueuedBox{owner, text, title, style});
        ask = !DrainAsked;
        DrainAsked = true;
    }
    if (ask)
        Seam.Defer(Drain);
    return true;
}

} // namespace

DeferredBoxes::DeferredBoxes() {
    ++DeferDepth;
}
DeferredBoxes::~DeferredBoxes() {
    --DeferDepth;
}

void SeamPaint(HWND window) {
    if (Seam.PaintStatusLine)
        Seam.PaintStatusLine(window);
}

uint32_t SeamMessageBox(HWND owner, const char* text, const char* title, uint32_t style) {
    if (Queued(owner, text, title, style))
        return MBID_OK;
    if (Seam.MessageBox)
        return Seam.MessageBox(owner, text, title, style);
    // Nobody can answer: report it and take the safe answer, which never deletes or ends.
    fprintf(stderr, "korvane: %s: %s\n", Utf8ToLocale(title).c_str(), Utf8ToLocale(text).c_str());
    return (style & MB_BUTTONMASK) == MB_OK ? MBID_OK : MBID_CANCEL;
}

bool SeamPost(HWND window, uint32_t msg, MPARAM mp1, MPARAM mp2) {
    return window && Seam.PostMsg && Seam.PostMsg(window, msg, mp1, mp2);
}

int32_t SeamSysColor(int32_t index) {
    if (Seam.QuerySysColor)
        return Seam.QuerySysColor(index);
    return index == SYSCLR_WINDOW ? 0xFFFFFF : 0x000000;
}

uint32_t SeamLastError() {
    return Seam.GetLastError ? Seam.GetLastError() : 0;
}
