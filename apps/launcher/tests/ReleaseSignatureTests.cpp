// Decoding signature text, the built-in key and Ed25519 verification.

#include <orvane/launcher/ReleaseSignature.h>

#include <array>
#include <vector>

#include <gtest/gtest.h>
#include <sodium.h>

namespace orvane::launcher {
namespace {

// RFC 8032, section 7.1, tests 1 to 3.
struct Vector {
    // All three fields are hexadecimal text, decoded with QByteArray::fromHex before use: 64
    // digits give the 32-byte key, 128 digits the 64-byte signature, and an empty message stands
    // for zero bytes.
    const char* publicKey;
    const char* message;
    const char* signature;
};
const std::array<Vector, 3> kVectors = {{
    {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe246"
     "55141438e7a100b"},
    {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb"
     "00d291612bb0c00"},
    {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc"
     "027beceea1ec40a"},
}};

// Takes the bytes by value, so the caller's array keeps its content. Bits count from the lowest
// bit of byte 0: bit 13 is byte 13 / 8 = 1, mask 1 << 5 = 0x20. The bit must be below size * 8.
QByteArray flipped(QByteArray bytes, qsizetype bit)
{
    bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (1 << (bit % 8)));
    return bytes;
}

// The group order L, little-endian.
const QByteArray kGroupOrder = QByteArray::fromHex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");

// S + L over 256 bits (both below 2^253, so nothing carries out).
QByteArray plusGroupOrder(const QByteArray& s)
{
    // Both numbers are little-endian, so the carry runs from index 0 upwards. With the S of the
    // first vector, 0x5f + 0xed = 0x14c stores 0x4c and carries 1, then 0xb8 + 0xd3 + 1 = 0x18c
    // stores 0x8c and carries 1.
    QByteArray sum(32, 0);
    unsigned carry = 0;
    for (int i = 0; i < 32; ++i) {
        // Plain char may be signed, and a byte such as 0xed would then add a negative number. As
        // unsigned char the total is at most 255 + 255 + 1 = 511, so the carry is 0 or 1.
        const unsigned total = static_cast<unsigned char>(s[i]) + static_cast<unsigned char>(kGroupOrder[i]) + carry;
        sum[i] = static_cast<char>(total & 0xff);
        carry = total >> 8;
    }
    return sum;
}

TEST(ReleaseSignature, AcceptsTheStandardVectorsAndNoFlippedBit)
{
    for (const Vector& vector : kVectors) {
        SCOPED_TRACE(vector.publicKey);
        const QByteArray key = QByteArray::fromHex(vector.publicKey);
        const QByteArray message = QByteArray::fromHex(vector.message);
        const QByteArray signature = QByteArray::fromHex(vector.signature);
        // An ASSERT, because the refusals below prove nothing if the untouched triple is not
        // accepted first.
        ASSERT_TRUE(verifyEd25519(message, signature, key));

        // The first vector has an empty message, so this loop runs zero times for it; the other
        // two give 8 and 16 flips.
        for (qsizetype bit = 0; bit < message.size() * 8; ++bit) {
            EXPECT_FALSE(verifyEd25519(flipped(message, bit), signature, key)) << "message bit " << bit;
        }
        for (qsizetype bit = 0; bit < signature.size() * 8; ++bit) { // R, then S
            EXPECT_FALSE(verifyEd25519(message, flipped(signature, bit), key)) << "signature bit " << bit;
        }
        // The last of the 256 bits holds the sign of x, not a part of y, so the loop also covers
        // the key of the negated point.
        for (qsizetype bit = 0; bit < key.size() * 8; ++bit) {
            EXPECT_FALSE(verifyEd25519(message, signature, flipped(key, bit))) << "key bit " << bit;
        }
        // The same S plus the group order satisfies the group equation but is refused.
        const QByteArray malleable = signature.first(32) + plusGroupOrder(signature.sliced(32));
        // L times the base point is the neutral element, so S + L leads to the same point as S.
        // Only a check that S is below L tells them apart; without it a second, different
        // signature would pass for the same message.
        EXPECT_FALSE(verifyEd25519(message, malleable, key));
    }
}

TEST(ReleaseSignature, RefusesWrongSizesAndKeysOffTheCurve)
{
    // The vector with a one-byte message; any valid triple would do, since each call below spoils
    // just one argument.
    const Vector& vector = kVectors[1];
    const QByteArray key = QByteArray::fromHex(vector.publicKey);
    const QByteArray message = QByteArray::fromHex(vector.message);
    const QByteArray signature = QByteArray::fromHex(vector.signature);

    EXPECT_FALSE(verifyEd25519(message, signature.first(63), key));
    // The first 64 bytes are still the valid signature, so only the length gives the extra zero
    // byte away. The same holds for the lengthened key below.
    EXPECT_FALSE(verifyEd25519(message, signature + '\0', key));
    EXPECT_FALSE(verifyEd25519(message, {}, key));
    EXPECT_FALSE(verifyEd25519(message, signature, key.first(31)));
    EXPECT_FALSE(verifyEd25519(message, signature, key + '\0'));
    EXPECT_FALSE(verifyEd25519(message, signature, {}));

    // y = 2 has no x on the curve: (y² - 1) / (d·y² + 1) is not a square.
    QByteArray offCurve(32, 0);
    // The encoding is little-endian, so y sits in the first byte and the zero last byte leaves the
    // sign bit of x clear.
    offCurve[0] = 2;
    EXPECT_FALSE(verifyEd25519(message, signature, offCurve));
}

TEST(ReleaseSignature, VerifiesFeedsSignedWithAFreshKeyPair)
{
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};
    ASSERT_EQ(crypto_sign_keypair(publicKey.data(), secretKey.data()), 0);
    // The raw string ends before the line end; the ordinary literal joined to it adds the two
    // bytes 0x0d and 0x0a, which get signed too.
    const QByteArray feed = R"({"format": "orvane.releases", "version": 1, "releases": []})"
                            "\r\n";
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    // A detached signature stands apart from the message. The null argument is the optional output
    // for its length, which is not needed as the buffer has the fixed size crypto_sign_BYTES.
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(feed.data()),
                         static_cast<unsigned long long>(feed.size()), secretKey.data());
    // Views do not own their bytes; both arrays have to live until the last check that uses them.
    const QByteArrayView key(publicKey.data(), publicKey.size());
    const QByteArrayView sig(signature.data(), signature.size());

    EXPECT_TRUE(verifyEd25519(feed, sig, key));
    // Takes off "\r\n" and puts "\n" back, as a line-end conversion on the way would.
    EXPECT_FALSE(verifyEd25519(feed.chopped(2) + "\n", sig, key)); // line ends are part of the bytes
    EXPECT_FALSE(verifyEd25519(feed + " ", sig, key));

    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> otherKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> otherSecret{};
    ASSERT_EQ(crypto_sign_keypair(otherKey.data(), otherSecret.data()), 0);
    // A well-formed key of another pair must fail as well, so acceptance depends on the signer and
    // not just on a valid point.
    EXPECT_FALSE(verifyEd25519(feed, sig, QByteArrayView(otherKey.data(), otherKey.size())));

    // The signature file's text forms decode to the same bytes.
    const QByteArray raw = sig.toByteArray();
    EXPECT_EQ(decodeBinary(QString::fromLatin1(raw.toBase64() + "\n"), 64), raw);
    EXPECT_EQ(decodeBinary(QString::fromLatin1(raw.toHex()), 64), raw);
}

TEST(ReleaseSignature, DecodesHexadecimalOrBase64OfTheExactLength)
{
    QByteArray bytes64(64, 0);
    // 37 is odd, so the 64 values taken modulo 256 all differ, and a lost or swapped byte shows.
    // Some lie above 127, for example i = 4 gives 159, which covers negative char values.
    for (int i = 0; i < bytes64.size(); ++i) {
        bytes64[i] = static_cast<char>(i * 37 + 11);
    }
    const QString hex = QString::fromLatin1(bytes64.toHex());
    const QString base64 = QString::fromLatin1(bytes64.toBase64());
    ASSERT_EQ(hex.size(), 128);
    // Base64 writes 4 characters for each started group of 3 bytes: 64 bytes make 22 groups, so 88
    // characters, the last two being padding.
    ASSERT_EQ(base64.size(), 88);

    struct Case {
        const char* name;
        QString text;
        std::int64_t byteCount;
        std::optional<QByteArray> expected;
    };
    // The length of the text alone cannot decide: 65 bytes also make 88 Base64 characters, so the
    // decoded size has to be checked. Hexadecimal digits are Base64 characters too, and 128 of
    // them would decode to 96 bytes, so the form has to be told by the byte count asked for.
    const std::vector<Case> cases = {
        {"128 hexadecimal digits", hex, 64, bytes64},
        {"upper-case hexadecimal", hex.toUpper(), 64, bytes64},
        {"hexadecimal with white space around", "\t " + hex + "\r\n", 64, bytes64},
        {"88 Base64 characters", base64, 64, bytes64},
        {"Base64 with a trailing newline", base64 + "\n", 64, bytes64},
        {"126 hexadecimal digits", hex.left(126), 64, std::nullopt},
        {"130 hexadecimal digits", hex + "ab", 64, std::nullopt},
        {"Base64 of 63 bytes", QString::fromLatin1(bytes64.first(63).toBase64()), 64, std::nullopt},
        {"Base64 of 65 bytes", QString::fromLatin1((bytes64 + 'x').toBase64()), 64, std::nullopt},
        {"Base64 with a stray character", base64.left(40) + "!" + base64.mid(41), 64, std::nullopt},
        {"Base64 with a non-Latin-1 character", base64.left(40) + QChar(0x263A) + base64.mid(41), 64, std::nullopt},
        {"empty", "", 64, std::nullopt},
        {"blank", " \t\n ", 64, std::nullopt},
        {"a key as Base64", QString::fromLatin1(bytes64.first(32).toBase64()), 32, bytes64.first(32)},
        {"a key as hexadecimal", hex.left(64), 32, bytes64.first(32)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeBinary(c.text, c.byteCount), c.expected);
    }
}

TEST(ReleaseSignature, TheBuiltInKeyIsTheConfiguredOne)
{
    const QString configured = QStringLiteral(ORVANE_CONFIGURED_RELEASE_KEY);
    if (configured.isEmpty()) {
        EXPECT_TRUE(releasePublicKey().isEmpty());
    } else {
        // decodeBinary gives an optional, and an empty optional equals no byte array, so a
        // configured text that does not decode to 32 bytes fails here.
        EXPECT_EQ(releasePublicKey(), decodeBinary(configured, 32));
        EXPECT_EQ(releasePublicKey().size(), 32);
    }
}

} // namespace
} // namespace orvane::launcher
