
/*
 * Checks the sealed datagram format from both directions. Output of sealDatagram goes back through
 * openDatagram, while sealedText builds datagrams directly with libsodium, so that even text which
 * is not JSON reaches openDatagram under a valid tag. Both use one layout: "ORVX", a 4-byte
 * big-endian participant, a 24-byte nonce, a 16-byte tag at byte 32 and the ciphertext from byte
 * 48. The first 8 bytes are authenticated but not encrypted, which is why datagramParticipant
 * needs no key.
 */
#include <string>

#include <QtEndian>
#include <sodium.h>

#include <gtest/gtest.h>

#include "wire/Datagram.h"

namespace orvane::collab {
namespace {

using Json = nlohmann::json;

const QByteArray kKey = QByteArray::fromHex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");

const unsigned char* bytes(const QByteArray& array)
{
    return reinterpret_cast<const unsigned char*>(array.constData());
}

// A datagram sealed around any text, as a hostile peer holding the key could send.
QByteArray sealedText(const QByteArray& text, std::uint32_t participant, const QByteArray& key = kKey)
{
    QByteArray datagram("ORVX");
    datagram.append(4, '\0');
    qToBigEndian(participant, datagram.data() + 4);
    // The 24-byte nonce, at bytes 8 to 31. It is fixed, so equal arguments give equal datagrams
    // here, unlike sealDatagram.
    datagram.append(QByteArray::fromHex("404142434445464748494a4b4c4d4e4f5051525354555657"));
    // Room for the 16-byte tag and one ciphertext byte per text byte. The array must reach its
    // full size before `out` is taken, because a later append could reallocate it and leave `out`
    // dangling.
    datagram.append(16 + text.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(datagram.data());
    // The first 8 bytes go in as additional data, so the magic and the participant must already be
    // written: changing either afterwards breaks the tag.
    crypto_aead_xchacha20poly1305_ietf_encrypt_detached(out + 48, out + 32, nullptr, bytes(text),
                                                        static_cast<unsigned long long>(text.size()), out, 8, nullptr,
                                                        out + 8, bytes(key));
    return datagram;
}

Json nested(int depth)
{
    // The innermost empty object counts as depth 1, so the loop wraps it depth - 1 times:
    // nested(3) is {"n":{"n":{}}}.
    Json value = Json::object();
    for (int i = 1; i < depth; ++i) {
        value = Json{{"n", value}};
    }
    return value;
}

TEST(Datagram, SealedOpensAndReadsParticipant)
{
    const Json message = {{"t", "presence"}, {"camera", {1.5, -2, 3}}, {"name", "Zoë"}};
    const QByteArray datagram = sealDatagram(message, 0xA1B2C3D4, kKey);
    EXPECT_EQ(datagram.size(), 48 + static_cast<qsizetype>(message.dump().size()));
    EXPECT_TRUE(datagram.startsWith("ORVX"));
    EXPECT_EQ(datagramParticipant(datagram), 0xA1B2C3D4u);
    EXPECT_EQ(openDatagram(datagram, kKey), message);
    // A fresh nonce each time.
    EXPECT_NE(sealDatagram(message, 0xA1B2C3D4, kKey), datagram);
}

TEST(Datagram, SizeLimits)
{
    // The smallest acceptable datagram: "{}" and the 48-byte header.
    const QByteArray smallest = sealedText("{}", 7);
    ASSERT_EQ(smallest.size(), 50);
    EXPECT_EQ(openDatagram(smallest, kKey), Json::object());

    // The 8 bytes are the six of {"t":" and the two of "}, so the text has 4048 bytes and the
    // sealed datagram 4096.
    const QByteArray largestText = "{\"t\":\"" + QByteArray(4096 - 48 - 8, 'x') + "\"}";
    const QByteArray largest = sealedText(largestText, 7);
    ASSERT_EQ(largest.size(), 4096);
    EXPECT_TRUE(openDatagram(largest, kKey).has_value());

    struct Case {
        const char* name;
        QByteArray datagram;
    };
    // In the 4097-byte case the extra space leaves the JSON valid and the tag is genuine, so only
    // the size can refuse it.
    const Case refused[] = {
        {"49 bytes", sealedText("{", 7)}, {"4097 bytes", sealedText(largestText + " ", 7)},
        {"truncated", smallest.left(49)}, {"padded", smallest + '\0'},
        {"empty", QByteArray()},          {"header only", smallest.left(48)},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(openDatagram(c.datagram, kKey));
    }
    // The size limits hold for reading the id too, although its bytes are present in both
    // datagrams.
    EXPECT_FALSE(datagramParticipant(refused[0].datagram));
    EXPECT_FALSE(datagramParticipant(refused[1].datagram));
}

TEST(Datagram, AnyChangedByteIsRefused)
{
    const QByteArray datagram = sealDatagram(Json{{"t", "presence"}, {"s", {1, 2}}}, 3, kKey);
    // The loop covers the magic, id, nonce, tag and ciphertext alike; flipping one bit in a byte
    // is enough.
    for (qsizetype i = 0; i < datagram.size(); ++i) {
        SCOPED_TRACE(i);
        QByteArray changed = datagram;
        changed[i] = static_cast<char>(changed[i] ^ 0x01);
        EXPECT_FALSE(openDatagram(changed, kKey));
    }
}

TEST(Datagram, WrongKeys)
{
    const Json message = {{"t", "udpHello"}};
    for (const qsizetype size : {0, 31, 33}) {
        SCOPED_TRACE(size);
        // For 33, left() yields the whole 32-byte key and one 'k' follows, so a key whose first 32
        // bytes are right must still be refused for its length.
        const QByteArray key = kKey.left(size) + QByteArray(std::max<qsizetype>(0, size - 32), 'k');
        EXPECT_TRUE(sealDatagram(message, 1, key).isEmpty());
        EXPECT_FALSE(openDatagram(sealDatagram(message, 1, kKey), key));
    }
    const QByteArray otherKey = newSessionKey();
    ASSERT_EQ(otherKey.size(), 32);
    EXPECT_NE(otherKey, newSessionKey());
    EXPECT_FALSE(openDatagram(sealDatagram(message, 1, kKey), otherKey));

    // The host picks the key by the unauthenticated id; a tag that does not match
    // still yields the id, and the datagram is refused.
    QByteArray forged = sealDatagram(message, 9, kKey);
    // Byte 40 lies inside the tag (bytes 32 to 47), so the id in bytes 4 to 7 is untouched.
    forged[40] = static_cast<char>(forged[40] ^ 0x40);
    EXPECT_EQ(datagramParticipant(forged), 9u);
    EXPECT_FALSE(openDatagram(forged, kKey));

    // Another participant's id on an intact datagram breaks the tag.
    QByteArray relabelled = sealDatagram(message, 9, kKey);
    qToBigEndian(std::uint32_t{10}, relabelled.data() + 4);
    EXPECT_FALSE(openDatagram(relabelled, kKey));
}

TEST(Datagram, AuthenticContentThatIsNotAnAcceptableObject)
{
    struct Case {
        const char* name;
        QByteArray text;
        bool opens;
    };
    const std::string deep16 = nested(16).dump();
    const std::string deep17 = nested(17).dump();
    const Case cases[] = {
        {"array", "[1,2]", false},
        {"string", "\"xx\"", false},
        {"not JSON", "{\"t\":", false},
        {"comment", "{/*c*/}", false},
        {"trailing bytes", "{} {}", false},
        {"invalid UTF-8", "{\"t\":\"\xff\xfe\"}", false},
        {"nested 16", QByteArray::fromStdString(deep16), true},
        {"nested 17", QByteArray::fromStdString(deep17), false},
        {"brackets in a string do not nest", "{\"t\":\"[[[[[[[[[[[[[[[[[[[[\"}", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // sealedText gives each text a valid tag, so a refusal here comes from the content check
        // and not from authentication.
        EXPECT_EQ(openDatagram(sealedText(c.text, 1), kKey).has_value(), c.opens);
    }
    EXPECT_TRUE(openDatagram(sealDatagram(nested(16), 1, kKey), kKey));
    EXPECT_FALSE(openDatagram(sealDatagram(nested(17), 1, kKey), kKey));
    EXPECT_FALSE(openDatagram(sealDatagram(Json::array({1, 2}), 1, kKey), kKey));
}

// Peers built on plain libsodium read ours and we read theirs.
TEST(Datagram, InteroperatesWithLibsodium)
{
    // sodium_init returns 0 the first time and 1 if the library is already initialised; only a
    // negative value is a failure.
    ASSERT_GE(sodium_init(), 0);
    const Json message = {{"t", "presence"}, {"sel", {"a", "b"}}};
    const QByteArray datagram = sealDatagram(message, 42, kKey);
    QByteArray text(datagram.size() - 48, '\0');
    ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
                  reinterpret_cast<unsigned char*>(text.data()), nullptr, bytes(datagram) + 48,
                  static_cast<unsigned long long>(text.size()), bytes(datagram) + 32, bytes(datagram), 8,
                  bytes(datagram) + 8, bytes(kKey)),
              0);
    EXPECT_EQ(text.toStdString(), message.dump());

    EXPECT_EQ(openDatagram(sealedText(QByteArray::fromStdString(message.dump()), 42), kKey), message);
}

} // namespace
} // namespace orvane::collab
