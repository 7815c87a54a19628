// SPDX-License-Identifier: MIT
#include "services/worker.h"

#include <algorithm>
#include <limits>

bool WorkToken::Cancelled() const {
    std::lock_guard<std::mutex> lock(worker_.mutex_);
    return worker_.stop_ || worker_.generation_ != generation_;
}

int WorkToken::RemainingMs() const {
    if (deadline_ == WorkClock::time_point::max())
        return std::numeric_limits<int>::max();
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - WorkClock::now());
    return int(std::clamp<long long>(left.count(), 0, std::numeric_limits<int>::max()));
}

Worker::Worker(GuiPoster post, std::function<void()> abort)
    : post_(std::move(post)), abort_(std::move(abort)) {}

Worker::~Worker() {
    Stop();
}

void Worker::Submit(WorkRequest request) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_)
        return;
    if (!request.key.empty()) {
        for (Queued& q : queue_) {
            if (q.request.key != request.key)
                continue;
            const auto start = std::min(q.request.start, request.start);
            q.request = std::move(request);
            q.request.start = start;
            wake_.notify_all();
            return;
        }
    }
    queue_.push_back({std::move(request), order_++});
    if (!thread_.joinable())
        thread_ = std::thread([this] { Loop(); });
    wake_.notify_all();
}

void Worker::Cancel() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++generation_;
        queue_.clear();
    }
    if (abort_)
        abort_();
    wake_.notify_all();
}

void Worker::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        ++generation_;
        queue_.clear();
    }
    if (abort_)
        abort_();
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool Worker::Stopped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_;
}

void Worker::Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        // The request whose time has come with the earliest start; else wait for the first.
        auto next = queue_.end();
        for (auto it = queue_.begin(); it != queue_.end(); ++it)
            if (next == queue_.end() || it->request.start < next->request.start ||
                (it->request.start == next->request.start && it->order < next->order))
                next = it;
        if (next == queue_.end()) {
            wake_.wait(lock);
            continue;
        }
        const auto now = WorkClock::now();
        if (next->request.start > now) {
            wake_.wait_until(lock, next->request.start);
            continue;
        }
        WorkRequest request = std::move(next->request);
        queue_.erase(next);
        const WorkToken token(*this, generation_,
                              request.deadline.count() > 0 ? now + request.deadline
                                                           : WorkClock::time_point::max());
        lock.unlock();
        GuiContinuation then = request.work(token);
        lock.lock();
        // A cancelled request posts nothing: its asker has gone or asked for no answer. The
        // post is made unlocked, since a poster may run the answer at once.
        if (then && !stop_ && token.generation_ == generation_) {
            lock.unlock();
            post_(std::move(then));
            lock.lock();
        }
    }
}
