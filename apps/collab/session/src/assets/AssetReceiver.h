#pragma once

// Receives asset files from one peer: it accepts chunks only for paths it was told to
// expect, writes each file as its chunks arrive in order to a new file beside its
// target (the engine's replace routine: a unique name, created exclusively, in a
// folder opened from the project folder without following links), and puts it in
// place only once every byte is there and nothing else stands at that name (an
// existing file or link is kept).
//
// Chunks come from an untrusted peer. accept() refuses an unexpected path ("unexpected
// file <path>", leaving every transfer untouched), a first chunk that does not start
// at 0 or announces more than 1 GiB ("<path>: invalid size", before anything is
// created), a path through a folder that is a symbolic link or not a folder
// ("<path>: cannot create folder"), and a chunk that is not the next one, changes the
// total or runs past it ("<path>: chunk out of order"); a FIFO or device at the
// target, or a failed create or write, gives "<path>: " and the writer's text. A
// refused chunk of an expected path cancels that transfer alone and removes its
// unfinished file. One exception to the order rule: an
// empty chunk at the received length whose total equals that length ends a file that
// shrank at the sender, and completes it at that length. No input throws or sizes an
// allocation.
//
// A transfer that receives nothing for a while can be cancelled by its owner
// (cancelSilentSince). Destroying the receiver cancels everything, so no unfinished
// file outlives it. Not thread-safe; one receiver belongs to one connection on the
// main thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <QString>

#include <orvane/core/PendingReplacement.h>

#include <orvane/collab/Export.h>
#include <orvane/collab/Fwd.h>

namespace orvane::collab {

class ORVANE_COLLAB_API AssetReceiver {
public:
    enum class Outcome {
        Pending = 0,  // chunk written, more expected
        Complete = 1, // the file is finished
        Failed = 2,   // the chunk was refused; its transfer, if any, is cancelled
    };

    using Clock = std::chrono::steady_clock;

    struct Incoming {
        std::optional<fs::PendingReplacement> file; // the unfinished file; none before the first chunk
        std::uint64_t total = 0;     // announced by the first chunk
        std::uint64_t received = 0;  // bytes written so far
        Clock::time_point lastHeard; // when it was expected or its last chunk came
    };

    explicit AssetReceiver(QString root);
    ~AssetReceiver();
    AssetReceiver(const AssetReceiver&) = delete;
    AssetReceiver& operator=(const AssetReceiver&) = delete;

    // Registers the path as expected; ignored when it is unsafe or already expected.
    void expect(const QString& path);
    // Whether the path is expected or being received.
    bool expecting(const QString& path) const;
    // How many paths are expected or being received.
    std::size_t count() const { return incoming_.size(); }

    // Processes one received chunk; on Failed, writes the reason to `error` when given.
    Outcome accept(const AssetChunk& chunk, QString* error = nullptr);

    // Forgets an expected or partly received file and removes its unfinished file.
    void cancel(const QString& path);
    void cancelAll();
    // Cancels the transfers that heard nothing since `since` (counting from when they
    // were expected) and names them.
    std::vector<QString> cancelSilentSince(Clock::time_point since);

private:
    Outcome fail(const QString& path, const QString& reason, QString* error);

    QString root_;
    std::map<QString, Incoming> incoming_;
};

} // namespace orvane::collab
