// The queue that hands work to a window's thread: however fast work comes, that
// thread's event loop keeps getting its turns, and the work still all runs, in order.

#include "session/TaskQueue.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "CollabTestEnvironment.h"

namespace orvane::collab::task_queue_tests {

using namespace std::chrono_literals;

class TaskQueueTest : public test::SettingsTest {};

// Another thread queues work faster than it runs, each lasting a millisecond: a timer
// of this thread keeps firing while it runs, instead of once it is all done. Counted
// in works, not in time, so a thread that gets little of a core still passes: each
// work lasts a millisecond at least, a slice ends once 50 ms have passed, and the
// timer is due 10 ms after it fired, so the loop's turn that fires it comes within
// about 60 works.
TEST_F(TaskQueueTest, AFloodOfWorkLeavesTheLoopItsTurns)
{
    constexpr int kWorks = 400;
    constexpr int kMostWorksBetweenFirings = 100;
    TaskQueue queue;
    std::vector<int> ran;
    std::size_t ranAtFiring = 0;
    std::size_t mostBetweenFirings = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        mostBetweenFirings = std::max(mostBetweenFirings, ran.size() - ranAtFiring);
        ranAtFiring = ran.size();
    });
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
    mostBetweenFirings = std::max(mostBetweenFirings, ran.size() - ranAtFiring);
    EXPECT_LE(mostBetweenFirings, kMostWorksBetweenFirings);
    for (int i = 0; i < kWorks; ++i) {
        ASSERT_EQ(ran[static_cast<std::size_t>(i)], i);
    }
}

} // namespace orvane::collab::task_queue_tests
