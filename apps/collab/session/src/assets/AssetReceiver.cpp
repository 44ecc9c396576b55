/*
 * Keeps a map from expected path to transfer state and turns the chunks of each path into a
 * finished file. expect creates the entry, the first accepted chunk creates the file, and later
 * chunks append to it until the received length reaches the total. Completing, failing and
 * cancelling all erase the entry, and erasing it drops a file that was not committed.
 */
#include "assets/AssetReceiver.h"

#include <cstddef>
#include <span>
#include <utility>

#include "assets/AssetFiles.h"
#include "assets/AssetPath.h"
#include "wire/Frame.h"

namespace orvane::collab {

AssetReceiver::AssetReceiver(QString root) : root_(std::move(root)) {}

AssetReceiver::~AssetReceiver()
{
    cancelAll();
}

void AssetReceiver::expect(const QString& path)
{
    if (!isSafeAssetPath(path)) {
        return;
    }
    // try_emplace leaves an existing entry alone, so expecting a path again neither restarts its
    // transfer nor renews its silence timer.
    if (const auto [entry, added] = incoming_.try_emplace(path); added) {
        entry->second.lastHeard = Clock::now();
    }
}

bool AssetReceiver::expecting(const QString& path) const
{
    return incoming_.contains(path);
}

AssetReceiver::Outcome AssetReceiver::accept(const AssetChunk& chunk, QString* error)
{
    const auto found = incoming_.find(chunk.path);
    if (found == incoming_.end()) {
        if (error != nullptr) {
            *error = QStringLiteral("unexpected file %1").arg(chunk.path);
        }
        return Outcome::Failed;
    }
    Incoming& entry = found->second;
    entry.lastHeard = Clock::now();
    // The first chunk only sets up the file and total here, then goes through the same order
    // checks as the later ones.
    if (!entry.file) {
        if (chunk.offset != 0 || chunk.total > kLargestAssetFile) {
            return fail(chunk.path, QStringLiteral("invalid size"), error);
        }
        auto file = beginAssetFile(root_, chunk.path);
        if (!file) {
            return fail(chunk.path, file.error(), error);
        }
        entry.file.emplace(std::move(*file));
        entry.total = chunk.total;
    }

    const auto size = static_cast<std::uint64_t>(chunk.data.size());
    // Say 1000 bytes were announced and 600 have come: an empty chunk with offset 600 and total
    // 600 lowers the total to 600 and goes on to the commit. In the check after it, total minus
    // received cannot wrap, because received never passes total.
    const bool shrunk =
        size == 0 && chunk.offset == entry.received && chunk.total == entry.received && chunk.total < entry.total;
    if (shrunk) {
        entry.total = chunk.total;
    } else if (chunk.offset != entry.received || chunk.total != entry.total || size > entry.total - entry.received) {
        return fail(chunk.path, QStringLiteral("chunk out of order"), error);
    }

    if (size > 0) {
        if (auto written =
                entry.file->write(std::as_bytes(std::span(chunk.data.constData(), static_cast<std::size_t>(size))));
            !written) {
            return fail(chunk.path, QString::fromStdString(written.error().message), error);
        }
    }
    entry.received += size;
    // An empty file (offset 0, total 0, no data) gets past this test on its first chunk and is
    // committed at once.
    if (entry.received < entry.total) {
        return Outcome::Pending;
    }

    // Whatever stands at the target by now (a file made meanwhile, a link) is kept,
    // and the new file goes; any other failure leaves no file, which is no success.
    if (auto committed = entry.file->commitNew(); !committed && !entry.file->targetTaken()) {
        return fail(chunk.path, QString::fromStdString(committed.error().message), error);
    }
    incoming_.erase(found);
    return Outcome::Complete;
}

void AssetReceiver::cancel(const QString& path)
{
    const auto found = incoming_.find(path);
    if (found == incoming_.end()) {
        return;
    }
    incoming_.erase(found); // an unfinished file goes with its entry
}

void AssetReceiver::cancelAll()
{
    while (!incoming_.empty()) {
        // The argument is the map's own key, so cancel must not use it after the erase.
        cancel(incoming_.begin()->first);
    }
}

std::vector<QString> AssetReceiver::cancelSilentSince(Clock::time_point since)
{
    std::vector<QString> silent;
    // The paths are copied out first because cancel erases from the map this loop walks.
    for (const auto& [path, entry] : incoming_) {
        if (entry.lastHeard < since) {
            silent.push_back(path);
        }
    }
    for (const QString& path : silent) {
        cancel(path);
    }
    return silent;
}

// Erases the entry, so references to it held in accept are dead afterwards; accept therefore
// returns the result straight away.
AssetReceiver::Outcome AssetReceiver::fail(const QString& path, const QString& reason, QString* error)
{
    if (error != nullptr) {
        *error = QStringLiteral("%1: %2").arg(path, reason);
    }
    cancel(path);
    return Outcome::Failed;
}

} // namespace orvane::collab
