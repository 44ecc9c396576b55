// Bytes from a session peer: the frame reader must never crash, must refuse or return
// the same frames whether the bytes arrive at once or in pieces of any size, and every
// frame it returns must encode and read back to what it says. The same bytes as an address
// text: parsing must never crash, and what it accepts must keep the address rules.
//
// Input: byte 0 picks the JSON limit, byte 1 seeds the piece sizes, the rest is the
// stream (and the address text).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include <QByteArray>
#include <QString>

#include <orvane/collab/Address.h>

#include "wire/Frame.h"
#include "wire/FrameReader.h"

namespace {

using orvane::collab::Frame;
using orvane::collab::FrameReader;

struct Outcome {
    std::vector<Frame> frames;
    QString error;
};

void drain(FrameReader& reader, Outcome& outcome)
{
    while (auto frame = reader.next()) {
        outcome.frames.push_back(std::move(*frame));
    }
}

bool sameFrame(const Frame& a, const Frame& b)
{
    return a.kind == b.kind && a.message == b.message && a.chunk.path == b.chunk.path &&
           a.chunk.offset == b.chunk.offset && a.chunk.total == b.chunk.total && a.chunk.data == b.chunk.data;
}

bool sameOutcome(const Outcome& a, const Outcome& b)
{
    if (a.error != b.error || a.frames.size() != b.frames.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.frames.size(); ++i) {
        if (!sameFrame(a.frames[i], b.frames[i])) {
            return false;
        }
    }
    return true;
}

void checkRoundTrip(const Frame& frame)
{
    const QByteArray encoded =
        frame.kind == 0 ? orvane::collab::encodeMessage(frame.message) : orvane::collab::encodeChunk(frame.chunk);
    FrameReader reader;
    reader.append(encoded);
    const auto again = reader.next();
    if (!again || reader.next() || reader.failed()) {
        std::abort();
    }
    // Numbers beyond double's range read as infinities, which are written as null:
    // compare what the two messages say on the wire.
    const bool same = frame.kind == 0 ? again->message.dump() == frame.message.dump() : sameFrame(*again, frame);
    if (!same) {
        std::abort();
    }
}

void checkAddress(const QString& text)
{
    const auto address = orvane::collab::parseAddress(text);
    if (!address) {
        return;
    }
    const bool pinned = address->fingerprint.isEmpty() ||
                        (address->fingerprint.size() == 64 && address->fingerprint.toLower() == address->fingerprint &&
                         QByteArray::fromHex(address->fingerprint).toHex() == address->fingerprint);
    if (address->host.isEmpty() || address->host.contains(u' ') || address->port == 0 || !pinned) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    // Small limits reach the length test with short inputs; 0 leaves the default.
    const std::uint32_t jsonLimit = data[0] == 0 ? FrameReader::kDefaultJsonLimit : std::uint32_t{data[0]} * 16;
    const QByteArray stream(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));

    FrameReader whole;
    whole.setJsonLimit(jsonLimit);
    whole.append(stream);
    Outcome wholeOutcome;
    drain(whole, wholeOutcome);
    wholeOutcome.error = whole.error();

    std::minstd_rand random(data[1]);
    FrameReader pieces;
    pieces.setJsonLimit(jsonLimit);
    Outcome pieceOutcome;
    for (qsizetype at = 0; at < stream.size();) {
        const qsizetype piece = 1 + static_cast<qsizetype>(random() % 64);
        pieces.append(stream.mid(at, piece));
        at += piece;
        drain(pieces, pieceOutcome);
    }
    pieceOutcome.error = pieces.error();
    if (!sameOutcome(wholeOutcome, pieceOutcome)) {
        std::abort();
    }
    for (const Frame& frame : wholeOutcome.frames) {
        checkRoundTrip(frame);
    }

    checkAddress(QString::fromUtf8(stream));
    return 0;
}
