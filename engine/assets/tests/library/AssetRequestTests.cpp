// Non-blocking requests: Pending until the one load job of a key has run, then the
// blocking getter's pointer; and the loads that must not wait for a queued job.

#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/Image.h>
#include <orvane/assets/ImportedModel.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/core/JobSystem.h>
#include <orvane/test/LogCapture.h>

#include "AssetLibraryTestFiles.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::AssetProject;
using test::countImports;
using MeshRequest = AssetRequest<ImportedMesh>;
using TextureRequest = AssetRequest<ImageData>;

// A pool of one worker (what a two-core machine gets), held by a job of the test until
// release(), so that the test decides when queued loads may run.
class HeldWorker {
public:
    HeldWorker()
    {
        jobs_.submit([this] {
            started_.count_down();
            gate_.wait();
        });
        started_.wait();
    }
    ~HeldWorker() { release(); }
    HeldWorker(const HeldWorker&) = delete;
    HeldWorker& operator=(const HeldWorker&) = delete;

    void release()
    {
        if (!released_.exchange(true)) {
            gate_.count_down();
        }
    }
    JobSystem& jobs() { return jobs_; }

private:
    std::latch started_{1};
    std::latch gate_{1};
    std::atomic<bool> released_{false};
    JobSystem jobs_{1}; // last, so it is stopped before the latches go
};

// Runs `step`, or ends the test program when it does not finish: a deadlock would
// otherwise hang the suite until its time limit.
template <typename Step>
void finishOrDie(Step&& step)
{
    auto done = std::async(std::launch::async, std::forward<Step>(step));
    if (done.wait_for(20s) != std::future_status::ready) {
        std::fprintf(stderr, "asset loads did not finish: deadlock\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
    done.get();
}

void waitIdleOrDie(AssetLibrary& library)
{
    finishOrDie([&library] { library.waitIdle(); });
}

TEST(AssetRequests, GoFromPendingToReadyWithTheBlockingGettersPointer)
{
    const AssetProject project;
    JobSystem jobs(2);
    AssetLibrary library(project.root(), {.jobs = &jobs});

    EXPECT_EQ(library.requestMesh("Content/box.gltf#1").status, MeshRequest::Status::Pending);
    EXPECT_EQ(library.requestTexture("Content/box.gltf.png").status, TextureRequest::Status::Pending);
    waitIdleOrDie(library);

    const MeshRequest mesh = library.requestMesh("Content/box.gltf#1");
    ASSERT_EQ(mesh.status, MeshRequest::Status::Ready);
    EXPECT_EQ(mesh.value, library.mesh("Content/box.gltf#1").value_or(nullptr));
    const TextureRequest texture = library.requestTexture("Content/box.gltf.png");
    ASSERT_EQ(texture.status, TextureRequest::Status::Ready);
    EXPECT_EQ(texture.value, library.texture("Content/box.gltf.png").value_or(nullptr));
    EXPECT_EQ(texture.value->width, 2);
}

TEST(AssetRequests, QueueOneJobPerKeyAndNoneForInvalidReferences)
{
    const AssetProject project;
    const test::LogCapture log;
    HeldWorker worker;
    AssetLibrary library(project.root(), {.jobs = &worker.jobs()});

    std::latch start(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            EXPECT_EQ(library.requestMesh(AssetLibrary::meshKey("Content/./box.gltf", i)).status,
                      MeshRequest::Status::Pending);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(worker.jobs().pending(), 1u) << "meshes of one model share the model's job";
    EXPECT_EQ(library.requestTexture("Content/box.gltf#tex1").status, TextureRequest::Status::Pending);
    EXPECT_EQ(library.requestTexture("Content/box.gltf#tex1").status, TextureRequest::Status::Pending);
    EXPECT_EQ(worker.jobs().pending(), 2u);

    for (const char* reference : {"Content/box.gltf", "../box.gltf#0", "Content/box.gltf#x"}) {
        EXPECT_EQ(library.requestMesh(reference).status, MeshRequest::Status::Failed) << reference;
    }
    EXPECT_EQ(library.requestTexture("Content/box.gltf#tex").status, TextureRequest::Status::Failed);
    EXPECT_EQ(worker.jobs().pending(), 2u);

    worker.release();
    waitIdleOrDie(library);
    const MeshRequest first = library.requestMesh("Content/box.gltf#0");
    const MeshRequest last = library.requestMesh("Content/box.gltf#2");
    ASSERT_EQ(first.status, MeshRequest::Status::Ready);
    ASSERT_EQ(last.status, MeshRequest::Status::Ready);
    EXPECT_EQ(last.value - first.value, 2) << "pointers into the same model";
    EXPECT_EQ(library.requestMesh("Content/box.gltf#3").status, MeshRequest::Status::Failed);
    EXPECT_EQ(library.requestTexture("Content/box.gltf#tex1").status, TextureRequest::Status::Ready);
    EXPECT_EQ(countImports(log.texts(LogLevel::Info), "box.gltf"), 1u);
}

TEST(AssetRequests, FailedLoadsAnswerFailedUntilForgotten)
{
    const AssetProject project;
    const test::LogCapture log;
    JobSystem jobs(1);
    AssetLibrary library(project.root(), {.jobs = &jobs});

    EXPECT_EQ(library.requestMesh("Content/broken.gltf#0").status, MeshRequest::Status::Pending);
    waitIdleOrDie(library);
    EXPECT_EQ(library.requestMesh("Content/broken.gltf#0").status, MeshRequest::Status::Failed);
    EXPECT_EQ(library.requestMesh("Content/broken.gltf#0").status, MeshRequest::Status::Failed);
    EXPECT_EQ(log.count(LogLevel::Error, "Assets"), 1u);

    library.forgetFailures();
    EXPECT_EQ(library.requestMesh("Content/broken.gltf#0").status, MeshRequest::Status::Pending);
    waitIdleOrDie(library);
    EXPECT_EQ(library.requestMesh("Content/broken.gltf#0").status, MeshRequest::Status::Failed);
    EXPECT_EQ(log.count(LogLevel::Error, "Assets"), 2u);
}

// One worker: a blocking getter, on any thread, must not wait for a job that is
// queued behind work that waits for the getter. It runs the queued load itself.
TEST(AssetRequests, BlockingGettersRunQueuedLoadsThemselvesOnOneWorker)
{
    const AssetProject project;
    test::writeModel(project / "Content/crate.gltf", 1, 1);
    const test::LogCapture log;
    HeldWorker worker;
    AssetLibrary library(project.root(), {.jobs = &worker.jobs()});

    // The worker is held, so only the caller can load this.
    EXPECT_EQ(library.requestMesh("Content/box.gltf#0").status, MeshRequest::Status::Pending);
    finishOrDie([&library] { ASSERT_TRUE(library.mesh("Content/box.gltf#0").has_value()); });

    // The embedded image's job comes before its model's job; the image's loader gets
    // the model through the blocking getter on the one worker.
    EXPECT_EQ(library.requestTexture("Content/crate.gltf#tex0").status, TextureRequest::Status::Pending);
    EXPECT_EQ(library.requestMesh("Content/crate.gltf#0").status, MeshRequest::Status::Pending);
    worker.release();
    waitIdleOrDie(library);

    EXPECT_EQ(library.requestTexture("Content/crate.gltf#tex0").status, TextureRequest::Status::Ready);
    EXPECT_EQ(library.requestMesh("Content/crate.gltf#0").status, MeshRequest::Status::Ready);
    EXPECT_EQ(library.requestMesh("Content/box.gltf#0").value, library.mesh("Content/box.gltf#0").value_or(nullptr));
    EXPECT_EQ(countImports(log.texts(LogLevel::Info), "box.gltf"), 1u);
    EXPECT_EQ(countImports(log.texts(LogLevel::Info), "crate.gltf"), 1u);
}

TEST(AssetRequests, DestroyingTheLibraryWaitsForQueuedLoads)
{
    const AssetProject project;
    const test::LogCapture log;
    HeldWorker worker;
    auto library = std::make_unique<AssetLibrary>(project.root(), AssetLibraryOptions{.jobs = &worker.jobs()});
    EXPECT_EQ(library->requestMesh("Content/box.gltf#0").status, MeshRequest::Status::Pending);

    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        library.reset();
        destroyed = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(destroyed.load());
    worker.release();
    destroyer.join();
    EXPECT_EQ(countImports(log.texts(LogLevel::Info), "box.gltf"), 1u)
        << "the queued load ran before destruction ended";
}

} // namespace
} // namespace orvane
