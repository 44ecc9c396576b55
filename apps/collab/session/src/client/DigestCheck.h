#pragma once

// Compares the host's scene digests with the digest of a scene document, away from
// the window's thread: hashing a large scene takes far longer than a frame. One
// comparison runs at a time; a digest that comes meanwhile waits for it, and a newer
// one takes its place. The digest of the last document hashed is kept, so comparing
// with a document unchanged since costs nothing. The verdict comes on the owner's
// thread, at once for a document hashed before, else from its event loop, with the
// host digest's sequence number and the document compared.
//
// Owner's thread only; the verdict must not destroy the check. Destruction waits for
// the hashing in hand and gives no verdict after it.

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <nlohmann/json_fwd.hpp>

#include <orvane/collab/Export.h>

#include "session/WorkerThread.h"

namespace orvane::collab {

class TaskQueue;

class ORVANE_COLLAB_API DigestCheck {
public:
    using Document = std::shared_ptr<const nlohmann::json>;
    using Verdict = std::function<void(unsigned long long seq, const Document& document, bool same)>;

    explicit DigestCheck(Verdict verdict);
    ~DigestCheck();
    DigestCheck(const DigestCheck&) = delete;
    DigestCheck& operator=(const DigestCheck&) = delete;

    void compare(unsigned long long seq, Document document, QString hostDigest);
    // A comparison waits for its verdict.
    bool busy() const { return running_.has_value(); }

private:
    struct Comparison {
        unsigned long long seq = 0;
        Document document;
        QString hostDigest;
    };

    void start(Comparison comparison);
    void hashed(const QString& digest);

    Verdict verdict_;
    std::weak_ptr<const nlohmann::json> hashedDocument_;
    QString hashedDigest_;
    std::optional<Comparison> running_;
    std::optional<Comparison> next_;
    std::unique_ptr<TaskQueue> results_; // on the owner's thread
    WorkerThread worker_;                // last: it stops before the rest goes
};

} // namespace orvane::collab
