// SPDX-License-Identifier: MIT
// The Fleet window's client of Prometheus's HTTP API, on a worker of its own
// (services/worker.h) so that the GUI never waits: a refresh asks the three queries of
// FleetQueryText at the server's own time (ages then do not depend on this machine's clock)
// and hands back the answer, or why there is none. Bounded as the spooler client is: one
// deadline (5 s) for the whole refresh, a cap on each reply's bytes, at most two redirects.
// Qt Core and Network only.
#pragma once
#include <QUrl>
#include <functional>
#include <mutex>
#include <string>

#include "fleet/fleet_rows.h"
#include "services/worker.h"

struct FleetResult {
    bool ok = false;
    std::string error; // why not, for the notice and the window (UTF-8, safe to show)
    FleetAnswer answer;
    double seconds = 0; // how long the refresh took
};

struct PromBounds {
    int deadlineMs = 5000;
    qint64 replyCap = 16 << 20; // far above 1,000 hosts' figures (about 4 MB)
    int redirects = 2;
};

// The base address of a server as the user wrote it ("http://host:9090", a path prefix
// allowed); an empty URL and why when it is not one.
QUrl ServerUrl(const std::string& text, std::string& error);
// The address shown to the user: without a user name or password.
std::string ShownUrl(const QUrl& url);

class PromFetcher;

class PromClient {
  public:
    explicit PromClient(GuiPoster post, PromBounds bounds = {});
    // Returns when the thread has ended; a refresh under way is dropped unanswered.
    ~PromClient() = default;
    PromClient(const PromClient&) = delete;
    PromClient& operator=(const PromClient&) = delete;

    // Asks the server; done runs on the GUI thread (through the poster) with the outcome. A
    // refresh asked while another is under way waits for it.
    void Refresh(const QUrl& server, std::function<void(FleetResult)> done);

  private:
    void Abort();

    PromBounds bounds_;
    std::mutex mutex_;
    PromFetcher* current_ = nullptr; // the refresh under way, on the worker's thread
    Worker worker_;                  // last: ends before the rest goes
};
