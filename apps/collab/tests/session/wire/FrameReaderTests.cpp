
/*
 * Feeds byte streams to FrameReader and compares the frames and the error that come out, and pins
 * the bytes the encoders produce. A frame is a 4-byte big-endian length, a kind byte and a
 * payload, where the length counts the kind byte but not itself; kind 0 carries JSON text and kind
 * 1 a file chunk. Bytes go in through append or appendFrom, and next is then called until it
 * yields nothing, which means either that more bytes are needed or that the reader has failed. The
 * small builders at the top make frames the encoders would not, such as a header with no payload.
 */
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <QBuffer>
#include <QtEndian>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "wire/FrameReader.h"

namespace orvane::collab {
namespace {

using Json = nlohmann::json;

QByteArray header(std::uint32_t length, std::uint8_t kind)
{
    // Only the header is built, so a caller can announce a length whose bytes never arrive.
    // `length` must already include the kind byte: header(4, 2) promises three payload bytes.
    QByteArray bytes(5, '\0');
    qToBigEndian(length, bytes.data());
    bytes[4] = static_cast<char>(kind);
    return bytes;
}

QByteArray messageFrame(const QByteArray& text)
{
    return encodeFrame(0, text);
}

// A chunk payload whose path length field says `pathLength` but carries `path`.
QByteArray chunkPayload(std::uint16_t pathLength, const QByteArray& path, std::uint64_t offset, std::uint64_t total,
                        const QByteArray& data)
{
    // The fixed fields take 18 bytes: 2 for the path length, 8 for the offset and 8 for the total,
    // with the path between the first two.
    QByteArray payload(2, '\0');
    qToBigEndian(pathLength, payload.data());
    payload += path;
    QByteArray numbers(16, '\0');
    qToBigEndian(offset, numbers.data());
    qToBigEndian(total, numbers.data() + 8);
    return payload + numbers + data;
}

QByteArray nested(int depth, char open, char close)
{
    // The outer object is itself one level, hence depth - 1 brackets: nested(64, '[', ']') is one
    // object around 63 arrays.
    return "{\"t\":\"x\",\"v\":" + QByteArray(depth - 1, open) + QByteArray(depth - 1, close) + "}";
}

struct ReadOutcome {
    std::vector<Frame> frames;
    QString error;
};

ReadOutcome readAll(FrameReader& reader)
{
    ReadOutcome outcome;
    while (auto frame = reader.next()) {
        outcome.frames.push_back(std::move(*frame));
    }
    // Read after the loop, because an empty next() looks the same for a partial frame and for a
    // failure; only a failure leaves text here.
    outcome.error = reader.error();
    return outcome;
}

ReadOutcome readOnce(const QByteArray& bytes, std::uint32_t jsonLimit = FrameReader::kDefaultJsonLimit)
{
    FrameReader reader;
    reader.setJsonLimit(jsonLimit);
    reader.append(bytes);
    return readAll(reader);
}

void expectSameFrames(const std::vector<Frame>& actual, const std::vector<Frame>& expected)
{
    // An ASSERT leaves only this helper, not the calling test, but it keeps the loop from indexing
    // past the shorter vector.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].kind, expected[i].kind);
        EXPECT_EQ(actual[i].message, expected[i].message);
        EXPECT_EQ(actual[i].chunk.path, expected[i].chunk.path);
        EXPECT_EQ(actual[i].chunk.offset, expected[i].chunk.offset);
        EXPECT_EQ(actual[i].chunk.total, expected[i].chunk.total);
        EXPECT_EQ(actual[i].chunk.data, expected[i].chunk.data);
    }
}

TEST(FrameReader, LimitsAndMalformedFrames)
{
    const QString malformedMessage = "malformed message";
    const QString malformedFrame = "malformed frame";
    const QByteArray path = "Content/a.bin";
    // Subtracting the kind byte, the 18 bytes of fixed fields and the path leaves just enough data
    // for the frame length to equal kMaxChunkFrameLength.
    const QByteArray fullChunk = encodeChunk(
        {QString::fromUtf8(path), 0, 1, QByteArray(FrameReader::kMaxChunkFrameLength - 1 - 18 - path.size(), 'x')});
    struct Case {
        const char* name;
        QByteArray bytes;
        std::uint32_t jsonLimit;
        QString error;
        std::size_t frames;
    };
    const std::uint32_t open = FrameReader::kDefaultJsonLimit;
    // The "header only" cases expect an error before any payload arrives, so an oversized length
    // is refused without buffering its bytes. An unknown kind is judged later, once its frame is
    // complete. The JSON limit applies to messages only, as the 70,000-byte chunk under a limit of
    // 65,536 shows. In "65 nested objects" the depth is the outer object, 63 replaced braces and
    // the last empty object.
    const Case cases[] = {
        {"four bytes wait for the fifth", header(10, 0).left(4), open, "", 0},
        {"length 0", header(0, 0), open, "frame of 0 bytes exceeds the limit", 0},
        {"chunk at its limit", fullChunk, open, "", 1},
        {"chunk past its limit, header only", header(263'169, 1), open, "frame of 263169 bytes exceeds the limit", 0},
        {"message past the admission limit, header only", header(65'537, 0), 65'536,
         "frame of 65537 bytes exceeds the limit", 0},
        {"message at the admission limit waits", header(65'536, 0), 65'536, "", 0},
        {"chunk beyond the admission limit passes", encodeChunk({"Content/b", 0, 70'000, QByteArray(70'000, 'b')}),
         65'536, "", 1},
        {"kind 2 incomplete waits", header(4, 2) + "ab", open, "", 0},
        {"kind 2 complete", header(4, 2) + "abc", open, malformedFrame, 0},
        {"message with a string t", messageFrame(R"({"t":"chat","text":"hi"})"), open, "", 1},
        {"numeric t", messageFrame(R"({"t":1})"), open, malformedMessage, 0},
        {"no t", messageFrame(R"({"type":"chat"})"), open, malformedMessage, 0},
        {"empty array", messageFrame("[]"), open, malformedMessage, 0},
        {"empty object", messageFrame("{}"), open, malformedMessage, 0},
        {"no payload", header(1, 0), open, malformedMessage, 0},
        {"broken JSON", messageFrame(R"({"t":"chat")"), open, malformedMessage, 0},
        {"comment", messageFrame(R"({"t":"chat"/*x*/})"), open, malformedMessage, 0},
        {"invalid UTF-8 in a string", messageFrame("{\"t\":\"\xff\"}"), open, malformedMessage, 0},
        {"chunk of 1 byte", header(2, 1) + QByteArray(1, '\0'), open, malformedFrame, 0},
        {"chunk path past the end", encodeFrame(1, chunkPayload(100, "abc", 0, 0, {})), open, malformedFrame, 0},
        {"chunk with path and no data", encodeFrame(1, chunkPayload(3, "abc", 5, 9, {})), open, "", 1},
        {"64 nested arrays", messageFrame(nested(64, '[', ']')), open, "", 1},
        {"65 nested arrays", messageFrame(nested(65, '[', ']')), open, "message nested too deeply", 0},
        {"65 nested objects",
         messageFrame("{\"t\":\"x\"," + QByteArray(63, '{').replace("{", "\"k\":{") + "\"k\":{}" + QByteArray(64, '}')),
         open, "message nested too deeply", 0},
        {"brackets inside a string", messageFrame("{\"t\":\"" + QByteArray(100, '[') + "\"}"), open, "", 1},
        {"brackets after an escaped quote", messageFrame("{\"t\":\"\\\"" + QByteArray(100, '{') + "\"}"), open, "", 1},
        {"closing brackets first", messageFrame("]]]"), open, malformedMessage, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadOutcome outcome = readOnce(c.bytes, c.jsonLimit);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.frames.size(), c.frames);
    }
}

TEST(FrameReader, DecodesChunkFields)
{
    const ReadOutcome noData = readOnce(encodeFrame(1, chunkPayload(3, "a/b", 5, 9, {})));
    ASSERT_EQ(noData.frames.size(), 1u);
    EXPECT_EQ(noData.frames[0].kind, 1);
    EXPECT_TRUE(noData.frames[0].message.is_null());
    EXPECT_EQ(noData.frames[0].chunk.path, "a/b");
    EXPECT_EQ(noData.frames[0].chunk.offset, 5u);
    EXPECT_EQ(noData.frames[0].chunk.total, 9u);
    EXPECT_TRUE(noData.frames[0].chunk.data.isEmpty());

    // Eight different bytes, so any mix-up of byte order or field width changes the value.
    const std::uint64_t big = 0x0102030405060708ull;
    const ReadOutcome encoded = readOnce(encodeChunk({"Content/x", big, big + 1, "data"}));
    ASSERT_EQ(encoded.frames.size(), 1u);
    EXPECT_EQ(encoded.frames[0].chunk.offset, big);
    EXPECT_EQ(encoded.frames[0].chunk.total, big + 1);
    EXPECT_EQ(encoded.frames[0].chunk.data, "data");

    // The reader refills one array for chunk data: a frame kept while later chunks
    // arrive keeps its own bytes.
    const ReadOutcome kept =
        readOnce(encodeChunk({"Content/x", 0, 8, "firs"}) + encodeChunk({"Content/x", 4, 8, "last"}));
    ASSERT_EQ(kept.frames.size(), 2u);
    EXPECT_EQ(kept.frames[0].chunk.data, "firs");
    EXPECT_EQ(kept.frames[1].chunk.data, "last");
}

TEST(FrameReader, FailureIsFinal)
{
    FrameReader reader;
    // The bad frame sits between two good ones: the first must still be delivered, and the third
    // must never come out.
    reader.append(messageFrame(R"({"t":"a"})") + messageFrame("[]") + messageFrame(R"({"t":"b"})"));
    ASSERT_TRUE(reader.next().has_value());
    EXPECT_FALSE(reader.next().has_value());
    EXPECT_EQ(reader.error(), "malformed message");
    reader.append(messageFrame(R"({"t":"c"})"));
    // A failed reader still drains its connection's bytes, so they stop arriving.
    QByteArray more = messageFrame(R"({"t":"c"})");
    QBuffer device(&more);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    reader.appendFrom(device);
    EXPECT_TRUE(device.atEnd());
    // Even the smallest limit must not change the outcome: the first error stays and is not
    // replaced by one about size.
    reader.setJsonLimit(1);
    EXPECT_FALSE(reader.next().has_value());
    EXPECT_FALSE(reader.next().has_value());
    EXPECT_TRUE(reader.failed());
    EXPECT_EQ(reader.error(), "malformed message");

    // A connection starts over with a fresh reader.
    reader = FrameReader();
    EXPECT_FALSE(reader.failed());
    reader.append(messageFrame(R"({"t":"d"})"));
    ASSERT_TRUE(reader.next().has_value());
}

TEST(FrameReader, MoveAssignmentTakesOverBufferAndLimit)
{
    FrameReader first;
    first.setJsonLimit(100);
    const QByteArray frame = messageFrame(R"({"t":"chat"})");
    // Seven bytes are the 5-byte header and two bytes of JSON, so the move happens in the middle
    // of a frame. The second reader can complete it only if it took over the buffered part.
    first.append(frame.left(7));
    FrameReader second;
    second = std::move(first);
    second.append(frame.mid(7));
    EXPECT_TRUE(second.next().has_value());
    // A length of 101 is one past the limit set on `first`; under the default limit this header
    // would simply wait for its payload.
    second.append(header(101, 0));
    EXPECT_FALSE(second.next().has_value());
    EXPECT_EQ(second.error(), "frame of 101 bytes exceeds the limit");
}

// Mixed frames: messages of many sizes (non-ASCII text among them) and chunks of up
// to 100,000 bytes with non-ASCII paths.
QByteArray mixedStream()
{
    // The fixed seed makes the stream the same in every run, so a failure can be repeated.
    std::mt19937 random(11);
    QByteArray stream;
    for (int i = 0; i < 3000; ++i) {
        // True for 7, 107 and so on up to 2907: 30 chunks among 2970 messages. The size may also
        // come out as 0, which gives a chunk without data.
        if (i % 100 == 7) {
            const auto size = static_cast<qsizetype>(random() % 100'000);
            stream += encodeChunk({QString::fromUtf8("Content/Grüße/файл %1.bin").arg(i), std::uint64_t(i) * 7,
                                   std::uint64_t(i) * 7 + std::uint64_t(size), QByteArray(size, char(i))});
        } else {
            stream += encodeMessage({{"t", "presence"},
                                     {"id", i},
                                     {"text", std::string(random() % 300, 'a') + "日本語"},
                                     {"p", {1.5, -2.25, i}}});
        }
    }
    return stream;
}

// Splitting a stream must not affect its frames. The single append is the reference, and three
// other readers get the same bytes one at a time, in random pieces, and through a device.
TEST(FrameReader, PiecesGiveWhatOneAppendGives)
{
    const QByteArray stream = mixedStream();
    const ReadOutcome whole = readOnce(stream);
    ASSERT_TRUE(whole.error.isEmpty());
    ASSERT_EQ(whole.frames.size(), 3000u);

    FrameReader byteReader;
    std::vector<Frame> byteFrames;
    // One byte per append puts a split at every position, including inside the length field and
    // inside multi-byte characters.
    for (qsizetype i = 0; i < stream.size(); ++i) {
        byteReader.append(stream.mid(i, 1));
        while (auto frame = byteReader.next()) {
            byteFrames.push_back(std::move(*frame));
        }
    }
    expectSameFrames(byteFrames, whole.frames);

    // Pieces around the buffer's compaction threshold.
    std::mt19937 random(3);
    FrameReader pieceReader;
    std::vector<Frame> pieceFrames;
    // `at` may run past the end on the last round; mid() then returns just the bytes that are
    // left, and the loop stops.
    for (qsizetype at = 0; at < stream.size();) {
        const qsizetype size = 1 + static_cast<qsizetype>(random() % 200'000);
        pieceReader.append(stream.mid(at, size));
        at += size;
        while (auto frame = pieceReader.next()) {
            pieceFrames.push_back(std::move(*frame));
        }
    }
    expectSameFrames(pieceFrames, whole.frames);
    EXPECT_FALSE(pieceReader.failed());

    // The same pieces read straight from a device, as a connection reads them; each
    // device is read to its end.
    random.seed(3);
    FrameReader deviceReader;
    std::vector<Frame> deviceFrames;
    for (qsizetype at = 0; at < stream.size();) {
        const qsizetype size = 1 + static_cast<qsizetype>(random() % 200'000);
        QByteArray piece = stream.mid(at, size);
        QBuffer device(&piece);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        deviceReader.appendFrom(device);
        EXPECT_TRUE(device.atEnd());
        at += size;
        while (auto frame = deviceReader.next()) {
            deviceFrames.push_back(std::move(*frame));
        }
    }
    expectSameFrames(deviceFrames, whole.frames);
    EXPECT_FALSE(deviceReader.failed());
}

TEST(FrameReader, TextRoundTripsAsUtf8)
{
    const Json message = {{"t", "chat"}, {"text", "Grüße, 世界 🌍"}};
    const QByteArray frame = encodeMessage(message);
    EXPECT_TRUE(frame.contains("Grüße, 世界 🌍")) << "non-ASCII text is sent as raw UTF-8, not escaped";
    const ReadOutcome outcome = readOnce(frame);
    ASSERT_EQ(outcome.frames.size(), 1u);
    EXPECT_EQ(outcome.frames[0].message, message);

    // Invalid UTF-8 is sent as U+FFFD rather than failing or breaking the frame.
    const ReadOutcome replaced = readOnce(encodeMessage({{"t", "chat"},
                                                         {"text", "a\xff\xfe"
                                                                  "b"}}));
    ASSERT_EQ(replaced.frames.size(), 1u);
    EXPECT_EQ(replaced.frames[0].message["text"], "a\xEF\xBF\xBD\xEF\xBF\xBD"
                                                  "b");

    const QString path = QString::fromUtf8("Content/Ünïcödé/模型.glb");
    const ReadOutcome chunk = readOnce(encodeChunk({path, 0, 3, "abc"}));
    ASSERT_EQ(chunk.frames.size(), 1u);
    EXPECT_EQ(chunk.frames[0].chunk.path, path);
}

TEST(FrameReader, FrameLayoutIsBigEndian)
{
    // The length 0x0A is 10: the kind byte and 9 bytes of JSON. With the 4-byte length field that
    // makes 14, which is passed explicitly because the literal contains zero bytes.
    EXPECT_EQ(encodeMessage({{"t", "a"}}), QByteArray("\x00\x00\x00\x0a\x00{\"t\":\"a\"}", 14));
    // The length 0x16 is 22: kind 1, path length 2, path 2, offset 8, total 8 and data 1. Adding
    // the length field gives 26.
    EXPECT_EQ(encodeChunk({"ab", 1, 2, "z"}), QByteArray("\x00\x00\x00\x16\x01\x00\x02"
                                                         "ab"
                                                         "\x00\x00\x00\x00\x00\x00\x00\x01"
                                                         "\x00\x00\x00\x00\x00\x00\x00\x02"
                                                         "z",
                                                         26));
}

} // namespace
} // namespace orvane::collab
