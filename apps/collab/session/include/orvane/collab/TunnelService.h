#pragma once

// The public TCP and UDP tunnelling service that the session texts point a host to,
// for being reachable from outside its network. The program only shows how to use
// it; the dialogs, the session panel and the client's messages take every name and
// address from this one table, so the service can be changed in one place.

namespace orvane::collab {

struct TunnelService {
    const char* name;           // shown in captions and texts
    const char* agentName;      // the program that runs on the host's computer
    const char* site;           // opened by the host dialog's button
    const char* downloadPage;   // where the agent is downloaded
    const char* exampleAddress; // an address of the form the service hands out
};

inline constexpr TunnelService kTunnelService{
    "Tunnel Service",
    "tunnel agent",
    "https://tunnel.example.com/",
    "https://tunnel.example.com/download",
    "relay-7.tunnel.example.net:41234",
};

} // namespace orvane::collab
