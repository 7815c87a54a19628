// SPDX-License-Identifier: MIT
#include "shell/endsignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

int SignalPipe[2] = {-1, -1};
int FinishedPipe[2] = {-1, -1};
std::atomic<int> Received{0};
std::mutex AskLock; // guards Ask against the GUI going away while it is called
std::function<void()>* Ask = nullptr;

void OnSignal(int sig) {
    int saved = errno;
    unsigned char c = static_cast<unsigned char>(sig);
    ssize_t n = write(SignalPipe[1], &c, 1); // non-blocking: a full pipe has said it already
    (void)n;
    errno = saved;
}

long long NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

void Watch() {
    unsigned char sig = 0;
    for (;;) {
        ssize_t n = read(SignalPipe[0], &sig, 1);
        if (n == 1)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
    const long long deadline = NowMs() + EndDeadlineMs;
    Received = sig;
    {
        std::lock_guard<std::mutex> g(AskLock);
        if (Ask)
            (*Ask)();
    }
    for (long long left; (left = deadline - NowMs()) > 0;) {
        pollfd p{FinishedPipe[0], POLLIN, 0};
        int r = poll(&p, 1, int(left));
        if (r > 0)
            return; // ending in order
        if (r < 0 && errno != EINTR)
            break;
    }
    char line[200];
    int len = snprintf(line, sizeof line,
                       "korvane: %s: the window did not end within %d ms; ended without "
                       "saving (the files stay as last saved)\n",
                       strsignal(sig), EndDeadlineMs);
    if (len > 0) {
        ssize_t n = write(STDERR_FILENO, line, size_t(len) < sizeof line ? size_t(len) : 0);
        (void)n;
    }
    // Ended by the signal, as without a handler: the parent sees it.
    signal(sig, SIG_DFL);
    raise(sig);
    _exit(128 + sig);
}

} // namespace

void CatchEndSignals() {
    static bool caught = false;
    if (caught)
        return;
    caught = true;
    if (pipe2(SignalPipe, O_CLOEXEC) != 0 || pipe2(FinishedPipe, O_CLOEXEC) != 0)
        return; // the default dispositions stay: a signal still ends the process at once
    fcntl(SignalPipe[1], F_SETFL, O_NONBLOCK);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    std::thread(Watch).detach();
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

bool EndSignalled() {
    return Received != 0;
}

void EndSignalsReachGui(std::function<void()> ask) {
    std::lock_guard<std::mutex> g(AskLock);
    delete Ask;
    Ask = new std::function<void()>(std::move(ask));
    if (Received)
        (*Ask)();
}

void EndSignalsFinished() {
    {
        std::lock_guard<std::mutex> g(AskLock);
        delete Ask;
        Ask = nullptr;
    }
    if (FinishedPipe[1] >= 0) {
        char c = 1;
        ssize_t n = write(FinishedPipe[1], &c, 1);
        (void)n;
    }
}
