#pragma once

// The messages a test's end of a session connection received, in order, with waits
// for one of a given type; shared by the raw participant and the scripted host.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <QTest>
#include <nlohmann/json.hpp>

namespace orvane::collab::test {

class MessageInbox {
public:
    void add(nlohmann::json message) { messages_.push_back(std::move(message)); }

    // The first message of that type not taken yet, waiting up to `ms` for it.
    std::optional<nlohmann::json> take(const std::string& type, int ms = 10'000)
    {
        std::optional<nlohmann::json> found;
        (void)QTest::qWaitFor(
            [&] {
                const auto it = std::find_if(messages_.begin(), messages_.end(),
                                             [&](const nlohmann::json& m) { return m["t"] == type; });
                if (it != messages_.end()) {
                    found = *it;
                    messages_.erase(it);
                }
                return found.has_value();
            },
            ms);
        return found;
    }
    // Whether a message of that type arrives within `ms`; leaves it in the inbox.
    bool receives(const std::string& type, int ms)
    {
        return QTest::qWaitFor([&] { return count(type) > 0; }, ms);
    }
    std::size_t count(const std::string& type) const
    {
        return static_cast<std::size_t>(
            std::count_if(messages_.begin(), messages_.end(), [&](const nlohmann::json& m) { return m["t"] == type; }));
    }
    // How many messages of any type are waiting (received and not taken).
    std::size_t size() const { return messages_.size(); }
    void clear() { messages_.clear(); }

private:
    std::vector<nlohmann::json> messages_;
};

} // namespace orvane::collab::test
