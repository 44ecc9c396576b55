#pragma once

// How the editor hosts a live session: the port, the name the host shows, the
// password the session asks (empty: none), the address others are told to use and
// whether it listens on 127.0.0.1 only. Plain data.

#include <cstdint>

#include <QString>

namespace orvane::editor {

struct SessionHostOptions {
    std::uint16_t port = 7777; // 0: a free port the system picks
    QString displayName;
    QString password; // empty: the session asks for none
    QString publicAddress;
    bool localOnly = false; // listen on 127.0.0.1 only instead of every address
};

} // namespace orvane::editor
