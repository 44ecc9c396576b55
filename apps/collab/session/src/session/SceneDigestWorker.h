#pragma once

// Computes the session host's scene digest on a thread of its own, so that a large
// scene never stalls the host's event loop. The thread keeps its own copy of the
// scene, built from the document the host started with and kept in step by the same
// patches in the same order; a digest asked for after patch N therefore describes
// the host's scene at sequence number N.
//
// Each digest is delivered on the worker's thread; the host posts it to its own.
// Patches the copy cannot apply in full log their warnings a second time, from this
// thread, as the host's own scene does. Destruction waits for the job in hand.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include <QString>
#include <nlohmann/json.hpp>

#include <orvane/collab/Export.h>

#include "session/WorkerThread.h"

namespace orvane {
class Scene;
}

namespace orvane::collab {

class ORVANE_COLLAB_API SceneDigestWorker {
public:
    // Called on the worker's thread with the sequence number a digest was asked for.
    using Delivery = std::function<void(std::uint64_t seq, const QString& digest)>;

    SceneDigestWorker(nlohmann::json document, Delivery deliver);
    ~SceneDigestWorker();
    SceneDigestWorker(const SceneDigestWorker&) = delete;
    SceneDigestWorker& operator=(const SceneDigestWorker&) = delete;

    // Both return at once; the work is queued in call order. `patch` is a patch as
    // the host relays it (ScenePatch::toJson).
    void apply(nlohmann::json patch);
    void request(std::uint64_t seq);

    // How many digests were computed so far, and on which thread.
    int computed() const { return computed_.load(); }
    std::thread::id threadId() const { return worker_.id(); }

private:
    void build(const nlohmann::json& document);

    Delivery deliver_;
    std::unique_ptr<Scene> scene_; // on the worker's thread
    std::atomic<int> computed_{0};
    WorkerThread worker_; // last: it stops before the scene goes
};

} // namespace orvane::collab
