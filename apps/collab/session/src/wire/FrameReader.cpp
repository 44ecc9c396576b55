#include "wire/FrameReader.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include <QIODevice>
#include <QtEndian>

#include <orvane/core/JsonText.h>

namespace orvane::collab {
namespace {

// The consumed front of the buffer is dropped once it reaches this size and is at
// least as large as what remains, so each byte is moved a bounded number of times.
constexpr qsizetype kCompactionThreshold = 64 * 1024;

std::optional<Frame> messageFrame(const char* payload, qsizetype size)
{
    nlohmann::json message = nlohmann::json::parse(payload, payload + size, nullptr, /*allow_exceptions=*/false,
                                                   /*ignore_comments=*/false);
    const nlohmann::json* type = jsonMember(message, "t");
    if (type == nullptr || !type->is_string()) {
        return std::nullopt;
    }
    Frame frame;
    frame.kind = static_cast<std::uint8_t>(FrameKind::Message);
    frame.message = std::move(message);
    return frame;
}

// `data` is the reader's own array for chunk data: while no earlier frame still
// shares it, it is filled again in place, so a stream of chunks allocates (and faults
// in) no new array per chunk; a frame kept meanwhile keeps its own bytes, as assigning
// to a shared array detaches it first.
std::optional<Frame> chunkFrame(const char* payload, qsizetype size, QByteArray& data)
{
    if (size < 2) {
        return std::nullopt;
    }
    const qsizetype pathLength = qFromBigEndian<std::uint16_t>(payload);
    if (size < pathLength + kChunkFixedSize) {
        return std::nullopt;
    }
    Frame frame;
    frame.kind = static_cast<std::uint8_t>(FrameKind::Chunk);
    frame.chunk.path = QString::fromUtf8(payload + 2, pathLength);
    frame.chunk.offset = qFromBigEndian<std::uint64_t>(payload + 2 + pathLength);
    frame.chunk.total = qFromBigEndian<std::uint64_t>(payload + 10 + pathLength);
    const qsizetype dataStart = kChunkFixedSize + pathLength;
    data.resize(size - dataStart);
    std::copy_n(payload + dataStart, size - dataStart, data.data());
    frame.chunk.data = data;
    return frame;
}

} // namespace

void FrameReader::compact()
{
    if (consumed_ >= kCompactionThreshold && consumed_ >= buffer_.size() - consumed_) {
        buffer_.remove(0, consumed_);
        consumed_ = 0;
    }
}

void FrameReader::append(const QByteArray& bytes)
{
    if (failed()) {
        return;
    }
    compact();
    buffer_.append(bytes);
}

void FrameReader::appendFrom(QIODevice& device)
{
    const qint64 available = device.bytesAvailable();
    if (failed() || available <= 0) {
        device.skip(std::max<qint64>(available, 0));
        return;
    }
    compact();
    const qsizetype kept = buffer_.size();
    // Shrinking a QByteArray keeps its capacity, so the buffer's pages stay mapped
    // from one batch to the next.
    buffer_.resize(kept + available);
    const qint64 read = device.read(buffer_.data() + kept, available);
    buffer_.resize(kept + std::max<qint64>(read, 0));
}

std::optional<Frame> FrameReader::next()
{
    const qsizetype available = buffer_.size() - consumed_;
    if (failed() || available < kFrameHeaderSize) {
        return std::nullopt;
    }
    const char* start = buffer_.constData() + consumed_;
    const std::uint32_t length = qFromBigEndian<std::uint32_t>(start);
    const std::uint8_t kind = static_cast<std::uint8_t>(start[4]);
    const std::uint32_t limit = kind == static_cast<std::uint8_t>(FrameKind::Chunk) ? kMaxChunkFrameLength : jsonLimit_;
    if (length == 0 || length > limit) {
        fail(QStringLiteral("frame of %1 bytes exceeds the limit").arg(length));
        return std::nullopt;
    }
    const qsizetype frameSize = 4 + static_cast<qsizetype>(length);
    if (available < frameSize) {
        return std::nullopt;
    }

    // The payload stays in place until the frame is decoded; it counts as consumed
    // whatever the decoding finds.
    const char* payload = start + kFrameHeaderSize;
    const qsizetype payloadSize = frameSize - kFrameHeaderSize;
    std::optional<Frame> frame;
    QString reason;
    switch (kind) {
    case static_cast<std::uint8_t>(FrameKind::Message):
        if (!jsonTextNestingWithin(std::string_view(payload, static_cast<std::size_t>(payloadSize)),
                                   kMaxMessageNesting)) {
            reason = QStringLiteral("message nested too deeply");
        } else if (!(frame = messageFrame(payload, payloadSize))) {
            reason = QStringLiteral("malformed message");
        }
        break;
    case static_cast<std::uint8_t>(FrameKind::Chunk):
        if (!(frame = chunkFrame(payload, payloadSize, chunkData_))) {
            reason = QStringLiteral("malformed frame");
        }
        break;
    default:
        reason = QStringLiteral("malformed frame");
        break;
    }

    if (frame) {
        frame->size = frameSize;
    }
    consumed_ += frameSize;
    if (consumed_ == buffer_.size()) {
        buffer_.clear();
        consumed_ = 0;
    }
    if (!reason.isEmpty()) {
        fail(std::move(reason));
    }
    return frame;
}

void FrameReader::fail(QString reason)
{
    error_ = std::move(reason);
    buffer_.clear();
    consumed_ = 0;
}

} // namespace orvane::collab
