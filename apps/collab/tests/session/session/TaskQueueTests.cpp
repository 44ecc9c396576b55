// The queue that hands work to a window's thread: however fast work comes, that
// thread's event loop keeps getting its turns, and the work still all runs, in order.

#include "session/TaskQueue.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "CollabTestEnvironment.h"

namespace orvane::collab::task_queue_tests {

using namespace std::chrono_literals;

class TaskQueueTest : public test::SettingsTest {};

// Another thread queues work faster than it runs, each a millisecond of this thread's
// time: a timer of this thread keeps firing while it runs, instead of once it is all done.
TEST_F(TaskQueueTest, AFloodOfWorkLeavesTheLoopItsTurns)
{
    constexpr int kWorks = 400;
    TaskQueue queue;
    std::vector<int> ran;
    QElapsedTimer sinceFired;
    qint64 longestGap = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceFired.restart()); });
    QElapsedTimer clock;
    clock.start();
    sinceFired.start();
    timer.start(10);
    std::thread producer([&] {
        for (int i = 0; i < kWorks; ++i) {
            queue.push([&ran, i] {
                ran.push_back(i);
                const auto until = std::chrono::steady_clock::now() + 1ms;
                while (std::chrono::steady_clock::now() < until) {
                }
            });
        }
    });
    const bool done = QTest::qWaitFor([&] { return ran.size() == kWorks; }, 60'000);
    producer.join();
    ASSERT_TRUE(done);
    longestGap = std::max(longestGap, sinceFired.elapsed());
    EXPECT_LT(longestGap, clock.elapsed() / 4) << "over " << clock.elapsed() << " ms";
    for (int i = 0; i < kWorks; ++i) {
        ASSERT_EQ(ran[static_cast<std::size_t>(i)], i);
    }
}

} // namespace orvane::collab::task_queue_tests
