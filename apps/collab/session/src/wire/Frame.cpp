/*
 * Builds length-prefixed frames: a big-endian 32-bit length, a kind byte, then the payload. Each
 * encoder works out its payload size first, so that frameHeader() can write the length and reserve
 * the whole frame before anything is appended.
 */
#include "wire/Frame.h"

#include <cassert>
#include <limits>
#include <string>

#include <QtEndian>

#include "wire/MessageText.h"

namespace orvane::collab {
namespace {

template <typename T>
void putBigEndian(char* out, T value)
{
    qToBigEndian(value, out);
}

QByteArray frameHeader(std::uint8_t kind, qsizetype payloadSize, qsizetype capacity)
{
    // Strictly below the maximum, to leave room for the 1 added to the length.
    assert(payloadSize < static_cast<qsizetype>(std::numeric_limits<std::uint32_t>::max()));
    QByteArray frame;
    frame.reserve(capacity);
    frame.resize(kFrameHeaderSize);
    // The length counts the kind byte but not itself: a payload of 10 bytes is announced as 11.
    putBigEndian(frame.data(), static_cast<std::uint32_t>(payloadSize + 1));
    frame[4] = static_cast<char>(kind);
    return frame;
}

} // namespace

QByteArray encodeFrame(std::uint8_t kind, const QByteArray& payload)
{
    QByteArray frame = frameHeader(kind, payload.size(), kFrameHeaderSize + payload.size());
    frame.append(payload);
    return frame;
}

QByteArray encodeMessage(const nlohmann::json& message)
{
    const std::string text = messageText(message);
    QByteArray frame = frameHeader(static_cast<std::uint8_t>(FrameKind::Message), static_cast<qsizetype>(text.size()),
                                   kFrameHeaderSize + static_cast<qsizetype>(text.size()));
    frame.append(text.data(), static_cast<qsizetype>(text.size()));
    return frame;
}

QByteArray encodeChunk(const AssetChunk& chunk)
{
    const QByteArray path = chunk.path.toUtf8();
    // The path's length travels in 16 bits, and it is counted in UTF-8 bytes, not characters.
    assert(path.size() <= std::numeric_limits<std::uint16_t>::max());
    const qsizetype payloadSize = kChunkFixedSize + path.size() + chunk.data.size();
    QByteArray frame =
        frameHeader(static_cast<std::uint8_t>(FrameKind::Chunk), payloadSize, kFrameHeaderSize + payloadSize);

    char fixed[kChunkFixedSize];
    putBigEndian(fixed, static_cast<std::uint16_t>(path.size()));
    frame.append(fixed, 2);
    frame.append(path);
    // The buffer can be reused, as append() has copied the path length. Offset and total fill 8
    // bytes each.
    putBigEndian(fixed, chunk.offset);
    putBigEndian(fixed + 8, chunk.total);
    frame.append(fixed, 16);
    frame.append(chunk.data);
    return frame;
}

} // namespace orvane::collab
