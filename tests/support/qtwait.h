// Waiting for a condition in a gtest body that drives Qt: the one wait of the Qt tests. Qt's own
// QTRY_* macros report a timeout to QTest's result log, which gtest never reads, and only return
// from the body: a test built on them passes whatever happens. These wait the same way and let
// gtest judge.
#pragma once

#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Runs the event loop until done() holds or ms have passed; whether it holds. Code that must
// not run the event loop waits with WaitUntil (processes.h).
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    return QTest::qWaitFor(done, ms);
}

// Whether the events posted before this call (to any object of this thread) have been
// handled: a call queued behind them has run. The positive signal before a check that
// nothing came of them.
inline bool PostedHandled(QObject* receiver, int ms = 5000) {
    auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        receiver, [ran] { *ran = true; }, Qt::QueuedConnection);
    return WaitFor([ran] { return *ran; }, ms);
}

// Waits up to ms for cond, then asserts it.
#define WAIT_TRUE_MS(cond, ms)                                                                     \
    ASSERT_TRUE(QTest::qWaitFor([&]() -> bool { return (cond); }, ms)) << "waited for: " #cond

#define WAIT_TRUE(cond) WAIT_TRUE_MS(cond, 5000)

// Waits up to 5 s for a == b, then asserts it, printing both values when they differ.
#define WAIT_EQ(a, b)                                                                              \
    do {                                                                                           \
        (void)QTest::qWaitFor([&]() -> bool { return (a) == (b); }, 5000);                         \
        ASSERT_EQ(a, b);                                                                           \
    } while (0)
