
#include <cstring>

#include <openssl/obj_mac.h>

#include <gtest/gtest.h>

#include "crypto/OpenSslHandles.h"
#include "crypto/P256.h"
#include "crypto/RandomSource.h"
#include "session/crypto/CryptoTestBytes.h"
#include "session/crypto/OpenSslCheck.h"

namespace orvane::collab {
namespace {

using test::Bytes;

// Sources for the tests: each keeps its state in statics, as a source is a plain
// function pointer.
int gDraws = 0;
std::uint8_t gFixedByte = 0x42;

int failingSource(std::uint8_t*, std::size_t)
{
    ++gDraws;
    return 0;
}

int fixedSource(std::uint8_t* out, std::size_t count)
{
    ++gDraws;
    std::memset(out, gFixedByte, count);
    return 1;
}

// Draws at or above n first, then zero, then a valid value.
int outOfRangeThenValidSource(std::uint8_t* out, std::size_t count)
{
    ++gDraws;
    std::memset(out, gDraws <= 2 ? 0xFF : gDraws == 3 ? 0x00 : 0x07, count);
    return 1;
}

class P256 : public ::testing::Test {
protected:
    void SetUp() override { gDraws = 0; }
    void TearDown() override { setRandomSource(nullptr); }
};

Bytes words(const std::uint64_t (&value)[4])
{
    Bytes bytes(32);
    for (std::size_t i = 0; i < 32; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value[3 - i / 8] >> (56 - 8 * (i % 8)));
    }
    return bytes;
}

Bytes bigNumBytes(const BIGNUM* number)
{
    Bytes bytes(32);
    BN_bn2binpad(number, bytes.data(), 32);
    return bytes;
}

TEST_F(P256, CurveMatchesOpenSsl)
{
    const ssl::Group group(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
    const ssl::BigNum p(BN_new()), a(BN_new()), b(BN_new()), x(BN_new()), y(BN_new());
    ASSERT_EQ(EC_GROUP_get_curve(group.get(), p.get(), a.get(), b.get(), nullptr), 1);
    ASSERT_EQ(
        EC_POINT_get_affine_coordinates(group.get(), EC_GROUP_get0_generator(group.get()), x.get(), y.get(), nullptr),
        1);
    const P256Curve& curve = p256Curve();
    EXPECT_EQ(curve.words, 4);
    EXPECT_EQ(curve.bytes, 32);
    EXPECT_EQ(curve.orderBits, 256);
    EXPECT_EQ(words(curve.p), bigNumBytes(p.get()));
    EXPECT_EQ(words(curve.b), bigNumBytes(b.get()));
    EXPECT_EQ(words(curve.n), bigNumBytes(EC_GROUP_get0_order(group.get())));
    EXPECT_EQ(words(curve.gx), bigNumBytes(x.get()));
    EXPECT_EQ(words(curve.gy), bigNumBytes(y.get()));
}

TEST_F(P256, SignaturesVerifyWithOpenSsl)
{
    Bytes publicKey(64), privateKey(32);
    ASSERT_EQ(p256MakeKey(publicKey.data(), privateKey.data(), p256Curve()), 1);
    EXPECT_EQ(publicKey, test::openSslPublicKey(privateKey));

    struct Case {
        const char* name;
        Bytes digest;
        Bytes verifiedAs; // what a standard verifier is given
    };
    const Bytes sha256 = test::hexBytes("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    Bytes sha512 = sha256;
    sha512.insert(sha512.end(), 32, 0x5C);
    const Bytes shortDigest = test::sequence(1, 20);
    const Case cases[] = {
        {"32 bytes", sha256, sha256},
        {"64 bytes: leftmost 256 bits", sha512, sha256},
        {"all 0xFF, above n", Bytes(32, 0xFF), Bytes(32, 0xFF)},
        {"20 bytes, taken whole", shortDigest, shortDigest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes first(64), second(64);
        ASSERT_EQ(p256Sign(privateKey.data(), c.digest.data(), c.digest.size(), first.data(), p256Curve()), 1);
        ASSERT_EQ(p256Sign(privateKey.data(), c.digest.data(), c.digest.size(), second.data(), p256Curve()), 1);
        EXPECT_TRUE(test::openSslVerify(publicKey, c.verifiedAs, first));
        EXPECT_TRUE(test::openSslVerify(publicKey, c.verifiedAs, second));
        EXPECT_NE(first, second);
    }
    Bytes signature(64);
    ASSERT_EQ(p256Sign(privateKey.data(), sha256.data(), sha256.size(), signature.data(), p256Curve()), 1);
    Bytes otherDigest = sha256;
    otherDigest[31] ^= 1;
    EXPECT_FALSE(test::openSslVerify(publicKey, otherDigest, signature));
}

TEST_F(P256, FixedSourceGivesFixedKey)
{
    setRandomSource(&fixedSource);
    Bytes firstPublic(64), firstPrivate(32), secondPublic(64), secondPrivate(32);
    ASSERT_EQ(p256MakeKey(firstPublic.data(), firstPrivate.data(), p256Curve()), 1);
    ASSERT_EQ(p256MakeKey(secondPublic.data(), secondPrivate.data(), p256Curve()), 1);
    EXPECT_EQ(firstPrivate, Bytes(32, gFixedByte));
    EXPECT_EQ(firstPrivate, secondPrivate);
    EXPECT_EQ(firstPublic, secondPublic);
    EXPECT_EQ(firstPublic, test::openSslPublicKey(firstPrivate));
}

TEST_F(P256, ScalarDrawsRejectZeroAndValuesAboveOrder)
{
    setRandomSource(&outOfRangeThenValidSource);
    Bytes publicKey(64), privateKey(32);
    ASSERT_EQ(p256MakeKey(publicKey.data(), privateKey.data(), p256Curve()), 1);
    EXPECT_EQ(gDraws, 4);
    EXPECT_EQ(privateKey, Bytes(32, 0x07));
}

TEST_F(P256, FailuresReturnZeroAndWriteNothing)
{
    Bytes publicKey(64), privateKey(32);
    ASSERT_EQ(p256MakeKey(publicKey.data(), privateKey.data(), p256Curve()), 1);
    const Bytes digest(32, 0x11);

    struct Case {
        const char* name;
        RandomSource source;
        std::uint8_t fixed;
        int draws; // how often the source is asked by the key generation
    };
    const Case cases[] = {
        {"failing source", &failingSource, 0, 1},
        {"only zero", &fixedSource, 0x00, 64},
        {"only values above n", &fixedSource, 0xFF, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setRandomSource(c.source);
        gFixedByte = c.fixed;
        gDraws = 0;
        Bytes untouchedPublic(64, 0xA5), untouchedPrivate(32, 0xA5);
        EXPECT_EQ(p256MakeKey(untouchedPublic.data(), untouchedPrivate.data(), p256Curve()), 0);
        EXPECT_EQ(gDraws, c.draws);
        EXPECT_EQ(untouchedPublic, Bytes(64, 0xA5));
        EXPECT_EQ(untouchedPrivate, Bytes(32, 0xA5));
    }

    setRandomSource(&failingSource);
    Bytes signature(64, 0xA5);
    EXPECT_EQ(p256Sign(privateKey.data(), digest.data(), digest.size(), signature.data(), p256Curve()), 0);
    EXPECT_EQ(signature, Bytes(64, 0xA5));
    gFixedByte = 0x42;

    setRandomSource(nullptr);
    const Bytes order = words(p256Curve().n);
    for (const Bytes& badKey : {Bytes(32, 0), order, Bytes(32, 0xFF)}) {
        EXPECT_EQ(p256Sign(badKey.data(), digest.data(), digest.size(), signature.data(), p256Curve()), 0);
    }
    P256Curve other = p256Curve();
    other.b[0] ^= 1;
    EXPECT_EQ(p256MakeKey(publicKey.data(), privateKey.data(), other), 0);
    EXPECT_EQ(p256Sign(privateKey.data(), digest.data(), digest.size(), signature.data(), other), 0);
}

} // namespace
} // namespace orvane::collab
