#pragma once

// The frames that a session host and its participants exchange on their TLS stream,
// and the encoders that build them. A frame is a big-endian u32 length (1 + payload
// size, never 0), a kind byte and the payload: kind 0 carries the compact UTF-8 text
// of one JSON object with a string member "t" (the message type), kind 1 a piece of
// an asset file (u16 path length, the UTF-8 path, u64 offset, u64 total, the data).
// Frames follow each other with nothing between them; FrameReader cuts them apart.
//
// The encoders never fail and keep no state; they may be called from any thread.
//
// This header includes the JSON library, as a frame's message is a JSON value.

#include <cstdint>

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

#include <orvane/collab/Export.h>

namespace orvane::collab {

// The bytes of a frame's header (length and kind), and of a kind-1 payload's fixed
// fields (path length, offset, total).
inline constexpr qsizetype kFrameHeaderSize = 5;
inline constexpr qsizetype kChunkFixedSize = 18;

enum class FrameKind : std::uint8_t {
    Message = 0,
    Chunk = 1,
};

// One piece of an asset file as it travels in a kind-1 frame.
struct AssetChunk {
    QString path;             // project-relative, forward slashes
    std::uint64_t offset = 0; // position of data's first byte in the file
    std::uint64_t total = 0;  // size of the whole file
    QByteArray data;          // may be empty
};

// One received frame. Moving leaves the source's message null.
struct Frame {
    std::uint8_t kind = 0;
    nlohmann::json message; // the object of a kind-0 frame; null otherwise
    AssetChunk chunk;       // the chunk of a kind-1 frame; default otherwise
    qsizetype size = 0;     // the frame's bytes on the wire, its header included
};

// A 5-byte header (length = payload size + 1, then the kind byte) and the payload.
// The payload must be shorter than 4 GiB - 1.
ORVANE_COLLAB_API QByteArray encodeFrame(std::uint8_t kind, const QByteArray& payload);

// The message as a kind-0 frame: compact, non-ASCII characters as raw UTF-8, and each
// byte sequence in a string that is not valid UTF-8 written as U+FFFD. The caller
// makes sure the message is an object with a string "t".
ORVANE_COLLAB_API QByteArray encodeMessage(const nlohmann::json& message);

// The chunk as a kind-1 frame. The path's UTF-8 form must fit a u16 length, which
// the asset-path rule (at most 512 UTF-16 units) guarantees.
ORVANE_COLLAB_API QByteArray encodeChunk(const AssetChunk& chunk);

} // namespace orvane::collab
