#pragma once

// What the session host holds back from the hosting editor's own connection while it
// has fallen behind. That connection is part of the host: it is never cut off as a
// slow reader, and the host never ends its own session for it. Instead, while it is
// behind, the host writes it nothing that one snapshot of the scene replaces (others'
// changes, digests, snapshots) and keeps only the net effect of the rest: who joined
// and who left, each participant's latest presence, the last kChatLines chat lines,
// and up to kFiles files that arrived. Answers to its own requests (pong, file
// requests and refusals) still go, and so do the echoes of its own changes: its
// window keeps a change of its own over any snapshot until the echo comes, which is
// right only while the echo of every change a snapshot holds comes before it. Once it
// has caught up, the host writes it the scene as a snapshot, then what catchUp()
// hands back, and goes on as before.
//
// Memory stays bounded: older chat lines and further file names are dropped, and the
// rest holds at most one entry per participant; the echoes that go are no more than
// what the window itself sends. The messages are the host's own, so their members
// are trusted. Not thread-safe; the host's thread.

#include <cstddef>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QtGlobal>
#include <nlohmann/json.hpp>

#include <orvane/collab/Export.h>

namespace orvane::collab {

class ORVANE_COLLAB_API OwnJoinCatchUp {
public:
    static constexpr std::size_t kChatLines = 256;
    static constexpr std::size_t kFiles = 1024;

    bool behind() const { return behind_; }
    // Whether this much waiting unsent puts the connection behind: more than `backlog`
    // besides what the last catch-up wrote, while that is on its way.
    bool over(qint64 unsent, qint64 backlog) const { return unsent > backlog + catchUpBytes_; }
    void fallBehind() { behind_ = true; }
    // While behind: true when the message is held back (kept in sum or replaced by the
    // snapshot); false when it goes now. `own` is the participant id of the connection.
    bool hold(const nlohmann::json& message, int own);
    // Ends holding back: what to write after the snapshot, in order.
    std::vector<nlohmann::json> catchUp();
    // What the catch-up wrote (`bytes`, snapshot included) is on its way until drained().
    void wrote(qint64 bytes) { catchUpBytes_ = bytes; }
    void drained() { catchUpBytes_ = 0; }

private:
    bool behind_ = false;
    qint64 catchUpBytes_ = 0;
    std::map<int, nlohmann::json> joined_; // "userJoined" of those still here, by id
    std::set<int> left_;                   // known before it fell behind, gone since
    std::map<int, nlohmann::json> presence_;
    std::deque<nlohmann::json> chat_;
    std::set<std::string> files_;
    std::size_t droppedChat_ = 0;
    std::size_t droppedFiles_ = 0;
};

} // namespace orvane::collab
