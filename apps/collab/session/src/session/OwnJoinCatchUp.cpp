/*
 * Sorts the host's messages by type while its own window is behind, then turns what was kept into
 * a short list. hold() either lets a message go or takes it, storing it in a per-type container
 * unless the snapshot covers it. catchUp() empties those containers in a fixed order and resets
 * the object, which also ends the behind state.
 */
#include "session/OwnJoinCatchUp.h"

#include <utility>

#include <orvane/core/Log.h>

namespace orvane::collab {

bool OwnJoinCatchUp::hold(const nlohmann::json& message, int own)
{
    const std::string& type = message.at("t").get_ref<const std::string&>();
    if (type == "patch") {
        // The catch-up's snapshot replaces the others' changes, not the echoes of its own.
        return message.at("from").get<int>() != own;
    }
    if (type == "digest" || type == "snapshot") {
        return true; // the catch-up's snapshot replaces them
    }
    if (type == "userJoined") {
        const int id = message.at("user").at("id").get<int>();
        joined_[id] = message;
        return true;
    }
    if (type == "userLeft") {
        const int id = message.at("id").get<int>();
        // Someone who joined and left while the window was behind cancels out, as the window never
        // heard of them. Only an id without a held join needs its userLeft sent later.
        if (joined_.erase(id) == 0) {
            left_.insert(id);
        }
        presence_.erase(id);
        return true;
    }
    if (type == "presence") {
        presence_[message.at("id").get<int>()] = message;
        return true;
    }
    if (type == "chat") {
        chat_.push_back(message);
        if (chat_.size() > kChatLines) {
            chat_.pop_front();
            ++droppedChat_;
        }
        return true;
    }
    if (type == "assetAvailable") {
        if (files_.size() < kFiles) {
            files_.insert(message.at("path").get<std::string>());
        } else {
            ++droppedFiles_;
        }
        return true;
    }
    return false;
}

std::vector<nlohmann::json> OwnJoinCatchUp::catchUp()
{
    std::vector<nlohmann::json> messages;
    // Departures go first, so an id that left and joined again ends up present; joins precede the
    // presence that refers to them.
    for (const int id : left_) {
        messages.push_back({{"t", "userLeft"}, {"id", id}});
    }
    for (auto& [id, joined] : joined_) {
        messages.push_back(std::move(joined));
    }
    for (auto& [id, presence] : presence_) {
        messages.push_back(std::move(presence));
    }
    for (nlohmann::json& line : chat_) {
        messages.push_back(std::move(line));
    }
    for (const std::string& path : files_) {
        messages.push_back({{"t", "assetAvailable"}, {"path", path}});
    }
    // Logged before the reset below clears both counts. The reset also zeroes catchUpBytes_, so
    // wrote() has to come after this call.
    if (droppedChat_ > 0 || droppedFiles_ > 0) {
        log::warn("Collab", "the host's own window missed {} chat lines and {} arrived files while it was behind",
                  droppedChat_, droppedFiles_);
    }
    *this = OwnJoinCatchUp();
    return messages;
}

} // namespace orvane::collab
