#pragma once

// Names the collaboration library's main types without defining them, for headers
// that only pass them by pointer or reference. Include the type's own header where
// its members are used. Declarations only: nothing to fail, nothing shared.

#include <cstdint>

namespace orvane::collab {

enum class FrameKind : std::uint8_t;
struct AssetChunk;
struct Frame;
class FrameReader;
class AssetSender;
class AssetReceiver;
class JoinDeadline;

struct P256Curve;
struct Poly1305State;

struct Address;
struct Participant;
class CollabClient;
class ClientConnection;
struct ClientView;
class SessionThread;
class TaskQueue;
class WindowInbox;
class CollabServer;
class CollabSession;
class DigestCheck;
class CollabPanel;
struct CollabPreferences;
struct HostIdentity;
class KnownHosts;

class SceneSync;

class HostSessionDialog;
class JoinSessionDialog;

} // namespace orvane::collab
