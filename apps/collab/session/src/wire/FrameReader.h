#pragma once

// Cuts frames (see Frame.h) out of the bytes received on one connection and refuses
// what is too large, too deeply nested or malformed. Each connection owns one reader:
// it appends every batch of received bytes, then calls next() until it returns
// nothing; when failed() is then true, it ends the connection with error() as reason.
//
// Limits: a kind-1 frame's length field may be at most kMaxChunkFrameLength; every
// other frame's at most the JSON limit (64 MiB unless set lower, as a host does
// before admitting a participant). The length test runs as soon as the 5-byte header
// has arrived, so an oversized frame is refused before its bytes are buffered. A
// message may nest arrays and objects at most kMaxMessageNesting deep; it is checked
// before the JSON parser (which recurses) sees it.
//
// Errors are sticky: once failed, the reader ignores appended bytes and yields no
// frames. The texts are exactly "frame of <length> bytes exceeds the limit",
// "message nested too deeply", "malformed message" and "malformed frame"; nothing
// throws on any input. A frame's bytes count as consumed even when it turns out
// malformed.
//
// Consumed frames are skipped by a read offset; the buffer is compacted only once the
// consumed part is large, so a batch of many small frames costs linear time. Not
// thread-safe; one reader belongs to one connection on one thread.

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QString>

class QIODevice;

#include <orvane/collab/Export.h>

#include "wire/Frame.h"

namespace orvane::collab {

class ORVANE_COLLAB_API FrameReader {
public:
    // Largest length field of a kind-1 frame: 256 KiB of data and 1 KiB for the kind
    // byte, the chunk header and the path.
    static constexpr std::uint32_t kMaxChunkFrameLength = 263'168;
    static constexpr std::uint32_t kDefaultJsonLimit = 67'108'864;
    static constexpr int kMaxMessageNesting = 64;

    FrameReader() = default;
    FrameReader(FrameReader&&) noexcept = default;
    FrameReader& operator=(FrameReader&&) noexcept = default;
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    void append(const QByteArray& bytes);
    // Appends what `device` has to read, read straight into the reader's own buffer:
    // what a connection's reader uses, sparing the array of every batch that readAll()
    // would make (and fault in again once the allocator gave it back).
    void appendFrom(QIODevice& device);
    std::optional<Frame> next();

    bool failed() const { return !error_.isEmpty(); }
    const QString& error() const { return error_; }

    // The largest length field accepted for frames other than kind 1.
    void setJsonLimit(std::uint32_t bytes) { jsonLimit_ = bytes; }

private:
    void fail(QString reason);
    // Drops the consumed front once it is large.
    void compact();

    QByteArray buffer_;
    qsizetype consumed_ = 0; // bytes at the front of buffer_ already handed out
    QByteArray chunkData_;   // the last chunk's data, refilled in place once unshared
    QString error_;
    std::uint32_t jsonLimit_ = kDefaultJsonLimit;
};

} // namespace orvane::collab
