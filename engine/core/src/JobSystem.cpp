#include <orvane/core/JobSystem.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <exception>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
#include <immintrin.h>
#endif

#include <orvane/core/Logger.h>

namespace orvane {
namespace {

using Clock = std::chrono::steady_clock;

// How long an idle worker keeps looking for work before it sleeps, and how long the
// caller of parallelFor waits for helpers' last chunks before it sleeps. Long
// enough to bridge the gap between the parallel loops of one frame, short enough
// not to hold a core that other programs need.
constexpr auto kSpinTime = std::chrono::microseconds(50);

// The least work worth sharing: helpers join a parallelFor only once its caller has
// worked this long, or sooner when its chunks show the loop takes clearly longer.
// Handing chunks to other cores moves their data there, and waking a sleeping
// worker is a system call, so a loop the caller finishes in less time runs fastest
// on the caller alone.
constexpr auto kSoloTime = std::chrono::microseconds(10);

// Tells the core that this thread is spinning, so it yields execution resources.
void relax()
{
#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Spins until done() holds or kSpinTime has passed; returns done()'s last answer.
template <typename Done>
bool spinUntil(Done done)
{
    const auto deadline = Clock::now() + kSpinTime;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (done()) {
                return true;
            }
            relax();
        }
        if (Clock::now() >= deadline) {
            return done();
        }
    }
}

std::int64_t nowTicks()
{
    return Clock::now().time_since_epoch().count();
}

constexpr std::int64_t kSoloTicks = std::chrono::duration_cast<Clock::duration>(kSoloTime).count();

// Whether a loop is worth sharing once its caller has run `done` chunks in `spent`
// ticks and `unclaimed` chunks are left: it has taken kSoloTime, or its chunks so
// far predict clearly more. One chunk alone is no guide: the first runs on cold caches.
bool worthSharing(std::int64_t spent, std::size_t done, std::size_t unclaimed)
{
    if (spent >= kSoloTicks) {
        return true;
    }
    return done >= 2 && static_cast<double>(spent) * static_cast<double>(unclaimed) >
                            2.0 * static_cast<double>(kSoloTicks) * static_cast<double>(done);
}

} // namespace

// The call and slot records are fields of JobSystem::Coordination, which has linkage,
// so they are not in the anonymous namespace.
namespace jobs {

// One parallelFor call, on its caller's stack. Helpers reach it only through a
// slot they have joined, and the caller returns only after every helper has left
// the slot, so the record outlives every access.
struct ParallelCall {
    ParallelCall(std::size_t count, std::size_t chunkSize, std::size_t chunkCount,
                 FunctionRef<void(std::size_t, std::size_t)> fn)
        : count(count),
          chunkSize(chunkSize),
          chunkCount(chunkCount),
          fn(fn)
    {
    }

    const std::size_t count;
    const std::size_t chunkSize;
    const std::size_t chunkCount;
    const FunctionRef<void(std::size_t, std::size_t)> fn;

    // Claimed by every thread running chunks: on its own cache line.
    alignas(64) std::atomic<std::size_t> nextChunk{0};

    // The first exception; only the thread that wins `failed` writes it, and the
    // caller reads it after every helper has left.
    alignas(64) std::atomic<bool> failed{false};
    std::exception_ptr firstError;

    // The next unclaimed chunk, or chunkCount when none is left.
    std::size_t claim() { return std::min(nextChunk.fetch_add(1, std::memory_order_relaxed), chunkCount); }

    std::size_t unclaimed() const
    {
        return chunkCount - std::min(nextChunk.load(std::memory_order_relaxed), chunkCount);
    }

    void run(std::size_t chunk)
    {
        const std::size_t begin = chunk * chunkSize;
        const std::size_t end = begin + std::min(chunkSize, count - begin);
        try {
            fn(begin, end);
        } catch (...) {
            if (!failed.exchange(true, std::memory_order_relaxed)) {
                firstError = std::current_exception();
            }
        }
    }

    void runChunks()
    {
        for (std::size_t chunk = claim(); chunk < chunkCount; chunk = claim()) {
            run(chunk);
        }
    }
};

// Where one parallelFor call is published to the workers. The state word holds
// whether helpers may join, whether the caller sleeps until they leave, and how
// many helpers are inside. A helper joins only while the slot is open, so once the
// caller has closed it and seen no helper inside, nobody can touch the call.
struct alignas(64) ParallelSlot {
    static constexpr std::uint32_t kOpen = 1;
    static constexpr std::uint32_t kCallerSleeps = 2;
    static constexpr std::uint32_t kHelper = 4;

    std::atomic<std::uint32_t> state{0};
    ParallelCall* call = nullptr; // written before opening, read by joined helpers
    // Clock ticks from which helpers may join (see kSoloTime). Read before joining,
    // so a helper may see the value of an earlier call; that only shifts its timing.
    std::atomic<std::int64_t> helpFrom{0};

    bool tryJoin()
    {
        std::uint32_t current = state.load(std::memory_order_relaxed);
        while ((current & kOpen) != 0) {
            if (state.compare_exchange_weak(current, current + kHelper, std::memory_order_seq_cst)) {
                return true;
            }
        }
        return false;
    }

    void leave()
    {
        const std::uint32_t before = state.fetch_sub(kHelper, std::memory_order_release);
        if ((before & kCallerSleeps) != 0 && before - kHelper == kCallerSleeps) {
            state.notify_all();
        }
    }

    void open(ParallelCall& published, std::int64_t firstHelp)
    {
        call = &published;
        helpFrom.store(firstHelp, std::memory_order_relaxed);
        state.store(kOpen, std::memory_order_seq_cst);
    }

    // Stops helpers from joining and returns once every helper inside has left.
    void close()
    {
        std::uint32_t current = state.fetch_and(~kOpen, std::memory_order_seq_cst) & ~kOpen;
        if (current != 0 && !spinUntil([this] { return state.load(std::memory_order_acquire) == 0; })) {
            current = state.load(std::memory_order_acquire);
            while (current != 0 && current != kCallerSleeps) {
                if ((current & kCallerSleeps) == 0) {
                    if (!state.compare_exchange_weak(current, current | kCallerSleeps, std::memory_order_acquire)) {
                        continue;
                    }
                    current |= kCallerSleeps;
                }
                state.wait(current, std::memory_order_acquire);
                current = state.load(std::memory_order_acquire);
            }
        }
        state.store(0, std::memory_order_relaxed);
        call = nullptr;
    }
};

} // namespace jobs

namespace {

enum class Help { none, notYet, helped };

} // namespace

// Shared by the workers and every caller: the published parallelFor calls, the
// count of queued jobs for spinning workers to see without the queue lock, and the
// word that sleeping workers wait on.
struct JobSystem::Coordination {
    static constexpr std::size_t kSlotCount = 64;

    std::array<jobs::ParallelSlot, kSlotCount> slots;
    // Slots no call owns, and slots whose call may still have unclaimed chunks.
    alignas(64) std::atomic<std::uint64_t> freeSlots{~std::uint64_t{0}};
    alignas(64) std::atomic<std::uint64_t> openSlots{0};
    alignas(64) std::atomic<std::size_t> queuedJobs{0};
    alignas(64) std::atomic<std::uint32_t> wakeEpoch{0};
    std::atomic<std::uint32_t> sleepers{0};

    bool workAvailable() const
    {
        return openSlots.load(std::memory_order_seq_cst) != 0 || queuedJobs.load(std::memory_order_seq_cst) != 0;
    }

    // Wakes one sleeping worker, if any sleeps. Call after publishing the work.
    void wakeOne()
    {
        if (sleepers.load(std::memory_order_seq_cst) != 0) {
            wakeEpoch.fetch_add(1, std::memory_order_seq_cst);
            wakeEpoch.notify_one();
        }
    }

    void wakeAll()
    {
        wakeEpoch.fetch_add(1, std::memory_order_seq_cst);
        wakeEpoch.notify_all();
    }

    // Spins, then sleeps until work is published or a stop is requested.
    void idle(const std::stop_token& stop)
    {
        if (spinUntil([&] { return workAvailable() || stop.stop_requested(); })) {
            return;
        }
        // Announce the sleep before the last look, so a publisher either sees a
        // sleeper to wake or this thread sees the work.
        const std::uint32_t epoch = wakeEpoch.load(std::memory_order_seq_cst);
        sleepers.fetch_add(1, std::memory_order_seq_cst);
        if (!workAvailable() && !stop.stop_requested()) {
            wakeEpoch.wait(epoch, std::memory_order_seq_cst);
        }
        sleepers.fetch_sub(1, std::memory_order_relaxed);
    }

    jobs::ParallelSlot* acquireSlot()
    {
        std::uint64_t free = freeSlots.load(std::memory_order_relaxed);
        while (free != 0) {
            const std::uint64_t bit = free & (~free + 1);
            if (freeSlots.compare_exchange_weak(free, free & ~bit, std::memory_order_acquire)) {
                return &slots[static_cast<std::size_t>(std::countr_zero(bit))];
            }
        }
        return nullptr;
    }

    std::uint64_t bitOf(const jobs::ParallelSlot& slot) const
    {
        return std::uint64_t{1} << static_cast<unsigned>(&slot - slots.data());
    }

    // Spinning workers see the call at once; sleeping ones only when woken.
    void publish(jobs::ParallelSlot& slot, jobs::ParallelCall& call, std::int64_t firstHelp)
    {
        slot.open(call, firstHelp);
        openSlots.fetch_or(bitOf(slot), std::memory_order_seq_cst);
    }

    void retire(jobs::ParallelSlot& slot)
    {
        openSlots.fetch_and(~bitOf(slot), std::memory_order_relaxed);
        slot.close();
        freeSlots.fetch_or(bitOf(slot), std::memory_order_release);
    }

    // Joins one published call that accepts helpers and runs its chunks.
    Help helpOne()
    {
        std::uint64_t open = openSlots.load(std::memory_order_acquire);
        Help result = Help::none;
        while (open != 0) {
            const auto index = static_cast<std::size_t>(std::countr_zero(open));
            open &= open - 1;
            jobs::ParallelSlot& slot = slots[index];
            if (slot.helpFrom.load(std::memory_order_relaxed) > nowTicks()) {
                result = Help::notYet;
                continue;
            }
            // Bring in another helper first, outside the slot: its caller waits for
            // every helper inside, and a wake-up is a system call. Chunks may block
            // until others run, so helpers must not wait for their own chunks to end.
            wakeOne();
            if (!slot.tryJoin()) {
                continue;
            }
            slot.call->runChunks();
            // Still joined, so the slot cannot have passed to another call yet.
            openSlots.fetch_and(~bitOf(slot), std::memory_order_relaxed);
            slot.leave();
            return Help::helped;
        }
        return result;
    }
};

unsigned JobSystem::workerCountFor(std::uint32_t threadCount, unsigned hardwareThreads)
{
    if (threadCount != 0) {
        return threadCount;
    }
    return hardwareThreads > 2 ? hardwareThreads - 1 : 1;
}

JobSystem::JobSystem(std::uint32_t threadCount) : coordination_(std::make_unique<Coordination>())
{
    const unsigned count = workerCountFor(threadCount, std::thread::hardware_concurrency());
    workers_.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        workers_.emplace_back([this](std::stop_token stop) { workerLoop(std::move(stop)); });
    }
}

JobSystem::~JobSystem()
{
    // Stop everyone first so no worker starts another job while the others are joined.
    for (std::jthread& worker : workers_) {
        worker.request_stop();
    }
    coordination_->wakeAll();
    for (std::jthread& worker : workers_) {
        worker.join();
    }
    // The queue is destroyed with the members: its jobs never run.
}

JobSystem& JobSystem::global()
{
    // Statics are destroyed in the reverse order of their construction, and the
    // pool's destructor waits for running jobs, which may log. Making the logger
    // first keeps it alive until the workers are joined, whichever of the two the
    // program used first.
    Logger::instance();
    static JobSystem pool(0);
    return pool;
}

std::size_t JobSystem::pending() const
{
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void JobSystem::enqueue(Job job)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        coordination_->queuedJobs.fetch_add(1, std::memory_order_seq_cst);
    }
    coordination_->wakeOne();
}

bool JobSystem::runOne()
{
    Job job;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) {
            return false;
        }
        job = std::move(queue_.front());
        queue_.pop_front();
        coordination_->queuedJobs.fetch_sub(1, std::memory_order_relaxed);
    }
    job();
    return true;
}

void JobSystem::workerLoop(std::stop_token stop)
{
    Coordination& coordination = *coordination_;
    while (!stop.stop_requested()) {
        // Callers of parallelFor wait for their chunks, so they come before queued jobs.
        const Help help = coordination.helpOne();
        if (help == Help::helped) {
            continue;
        }
        if (coordination.queuedJobs.load(std::memory_order_relaxed) != 0 && runOne()) {
            continue;
        }
        if (help == Help::notYet) {
            relax();
            continue;
        }
        coordination.idle(stop);
    }
}

void JobSystem::parallelFor(std::size_t count, std::size_t grain, FunctionRef<void(std::size_t, std::size_t)> fn)
{
    if (count == 0) {
        return;
    }
    const std::size_t chunkSize = grain == 0 ? 1 : grain;
    const std::size_t chunkCount = count / chunkSize + (count % chunkSize != 0 ? 1 : 0);
    if (chunkCount == 1) {
        fn(0, count);
        return;
    }

    jobs::ParallelCall call(count, chunkSize, chunkCount, fn);
    // With every slot taken by calls in progress, the caller runs its loop alone.
    jobs::ParallelSlot* slot = coordination_->acquireSlot();
    if (slot == nullptr) {
        call.runChunks();
    } else {
        const std::int64_t start = nowTicks();
        coordination_->publish(*slot, call, start + kSoloTicks);
        // Waking a sleeping worker is a system call that costs about as much as a
        // short loop, so workers are woken only once the loop proves long enough.
        // No more chunks than threads means each chunk is a thread's share, and such
        // chunks may wait for one another: then a worker is woken at once.
        const bool wokenAtOnce = chunkCount <= workers_.size() + 1;
        if (wokenAtOnce) {
            coordination_->wakeOne();
        }
        bool shared = false;
        std::size_t done = 0;
        for (std::size_t chunk = call.claim(); chunk < chunkCount; chunk = call.claim()) {
            call.run(chunk);
            ++done;
            if (!shared && worthSharing(nowTicks() - start, done, call.unclaimed())) {
                shared = true;
                slot->helpFrom.store(0, std::memory_order_relaxed);
                if (!wokenAtOnce) {
                    coordination_->wakeOne();
                }
            }
        }
        // Every chunk is claimed now: wait only for those still running on helpers.
        coordination_->retire(*slot);
    }
    if (call.firstError) {
        std::rethrow_exception(call.firstError);
    }
}

} // namespace orvane
