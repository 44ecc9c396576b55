// A program that starts the global job pool before the logger and returns from
// main while a job is still logging. The pool must wait for that job with the
// logger still alive: exit code 0, quickly. If the logger dies first, its sink's
// destructor raises a flag the job reports with exit code 3 (or the job touches
// the freed logger, which the sanitizers or a hang report).

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include <orvane/core/JobSystem.h>
#include <orvane/core/Log.h>
#include <orvane/core/Logger.h>

namespace {

std::atomic<bool> sinkDestroyed{false};

class FlagOnDestroySink : public orvane::LogSink {
public:
    ~FlagOnDestroySink() override { sinkDestroyed = true; }
    void write(const orvane::LogMessage&) override {}
};

} // namespace

int main()
{
    orvane::JobSystem& pool = orvane::JobSystem::global();
    orvane::Logger::instance().addSink(std::make_shared<FlagOnDestroySink>());

    auto started = std::make_shared<std::promise<void>>();
    std::future<void> running = started->get_future();
    // The job's future is dropped: nothing waits for it but the pool's destructor.
    (void)pool.submit([started] {
        started->set_value();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < end) {
            if (sinkDestroyed) {
                std::_Exit(3);
            }
            orvane::log::info("Exit", "still working");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    running.wait();
    return 0;
}
