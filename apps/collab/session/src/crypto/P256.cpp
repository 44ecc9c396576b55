#include "crypto/P256.h"

#include <algorithm>
#include <cstring>
#include <openssl/core_names.h>
#include <openssl/obj_mac.h>

#include "crypto/OpenSslHandles.h"
#include "crypto/RandomSourceState.h"
#include "crypto/Sodium.h"

// The curve arithmetic (Q = dG, the signing nonce, blinding and inversion) is
// OpenSSL's constant-time P-256 code. The private scalar comes from the installed
// random source, so a fixed source gives a fixed key; OpenSSL's signing nonce mixes
// its own randomness with the key and the digest, which stays sound even when the
// randomness is weak.

namespace orvane::collab {
namespace {

constexpr int kAttempts = 64;
constexpr std::size_t kScalarBytes = 32;
constexpr std::size_t kPointBytes = 65; // 0x04, x, y
constexpr std::size_t kMaxDerSignature = 72;

using ssl::BigNum;
using ssl::Group;
using ssl::ParamBuilder;
using ssl::Params;
using ssl::PKey;
using ssl::PKeyContext;
using ssl::Point;
using ssl::Signature;

constexpr P256Curve kCurve{
    .p = {0xffffffffffffffffULL, 0x00000000ffffffffULL, 0x0000000000000000ULL, 0xffffffff00000001ULL},
    .n = {0xf3b9cac2fc632551ULL, 0xbce6faada7179e84ULL, 0xffffffffffffffffULL, 0xffffffff00000000ULL},
    .gx = {0xf4a13945d898c296ULL, 0x77037d812deb33a0ULL, 0xf8bce6e563a440f2ULL, 0x6b17d1f2e12c4247ULL},
    .gy = {0xcbb6406837bf51f5ULL, 0x2bce33576b315eceULL, 0x8ee7eb4a7c0f9e16ULL, 0x4fe342e2fe1a7f9bULL},
    .b = {0x3bce3c3e27d2604bULL, 0x651d06b0cc53b0f6ULL, 0xb3ebbd55769886bcULL, 0x5ac635d8aa3a93e7ULL},
};

bool isP256(const P256Curve& curve)
{
    const auto same = [](const std::uint64_t(&a)[4], const std::uint64_t(&b)[4]) { return std::equal(a, a + 4, b); };
    return curve.words == kCurve.words && curve.bytes == kCurve.bytes && curve.orderBits == kCurve.orderBits &&
           same(curve.p, kCurve.p) && same(curve.n, kCurve.n) && same(curve.gx, kCurve.gx) &&
           same(curve.gy, kCurve.gy) && same(curve.b, kCurve.b);
}

// The value as 32 big-endian bytes compared with n, without an early exit: 1 when
// 0 < value < n.
bool inRange(const std::uint8_t value[kScalarBytes])
{
    std::uint8_t order[kScalarBytes];
    for (std::size_t i = 0; i < kScalarBytes; ++i) {
        order[i] = static_cast<std::uint8_t>(kCurve.n[3 - i / 8] >> (56 - 8 * (i % 8)));
    }
    int below = 0; // decided by the first differing byte
    int decided = 0;
    std::uint8_t any = 0;
    for (std::size_t i = 0; i < kScalarBytes; ++i) {
        const int differs = value[i] != order[i] ? 1 : 0;
        below |= (differs & ~decided & (value[i] < order[i] ? 1 : 0));
        decided |= differs;
        any |= value[i];
    }
    return below == 1 && any != 0;
}

// A random integer in [1, n) from the installed source: 32 bytes per draw (the
// order has 256 bits, so no bits are cleared), at most 64 draws.
bool randomScalar(std::uint8_t out[kScalarBytes])
{
    const RandomSource source = currentRandomSource();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (source(out, kScalarBytes) != 1) {
            break;
        }
        if (inRange(out)) {
            return true;
        }
    }
    sodium_memzero(out, kScalarBytes);
    return false;
}

BigNum secretScalar(const std::uint8_t bytes[kScalarBytes])
{
    BigNum scalar(BN_secure_new());
    if (!scalar || BN_bin2bn(bytes, static_cast<int>(kScalarBytes), scalar.get()) == nullptr) {
        return nullptr;
    }
    BN_set_flags(scalar.get(), BN_FLG_CONSTTIME);
    return scalar;
}

// Q = dG as 0x04, x, y.
bool publicPoint(const BIGNUM* d, std::uint8_t out[kPointBytes])
{
    const Group group(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
    const Point q(group ? EC_POINT_new(group.get()) : nullptr);
    return q && EC_POINT_mul(group.get(), q.get(), d, nullptr, nullptr, nullptr) == 1 &&
           EC_POINT_is_at_infinity(group.get(), q.get()) == 0 &&
           EC_POINT_point2oct(group.get(), q.get(), POINT_CONVERSION_UNCOMPRESSED, out, kPointBytes, nullptr) ==
               kPointBytes;
}

PKey signingKey(const BIGNUM* d, const std::uint8_t point[kPointBytes])
{
    const ParamBuilder builder(OSSL_PARAM_BLD_new());
    if (!builder ||
        OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, SN_X9_62_prime256v1, 0) != 1 ||
        OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, d) != 1 ||
        OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point, kPointBytes) != 1) {
        return nullptr;
    }
    const Params params(OSSL_PARAM_BLD_to_param(builder.get()));
    const PKeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_KEYPAIR, params.get()) != 1) {
        return nullptr;
    }
    return PKey(key);
}

bool derToRawSignature(const std::uint8_t* der, std::size_t length, std::uint8_t out[64])
{
    const unsigned char* cursor = der;
    const Signature signature(d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(length)));
    if (!signature) {
        return false;
    }
    const BIGNUM* r = nullptr;
    const BIGNUM* s = nullptr;
    ECDSA_SIG_get0(signature.get(), &r, &s);
    return BN_bn2binpad(r, out, 32) == 32 && BN_bn2binpad(s, out + 32, 32) == 32;
}

} // namespace

const P256Curve& p256Curve()
{
    return kCurve;
}

int p256MakeKey(std::uint8_t publicKey[64], std::uint8_t privateKey[32], const P256Curve& curve)
{
    if (!isP256(curve) || !sodiumReady()) {
        return 0;
    }
    std::uint8_t d[kScalarBytes];
    if (!randomScalar(d)) {
        return 0;
    }
    std::uint8_t point[kPointBytes];
    const BigNum scalar = secretScalar(d);
    const bool made = scalar && publicPoint(scalar.get(), point);
    if (made) {
        std::memcpy(privateKey, d, kScalarBytes);
        std::memcpy(publicKey, point + 1, 64);
    }
    sodium_memzero(d, sizeof d);
    return made ? 1 : 0;
}

int p256Sign(const std::uint8_t privateKey[32], const std::uint8_t* digest, std::size_t digestLength,
             std::uint8_t signature[64], const P256Curve& curve)
{
    if (!isP256(curve) || !sodiumReady() || !inRange(privateKey)) {
        return 0;
    }
    // The source is asked first, as the key generation does, so that a failing source
    // fails the signature at once; the nonce itself is OpenSSL's (see the top).
    std::uint8_t draw[kScalarBytes];
    const bool drawn = currentRandomSource()(draw, sizeof draw) == 1;
    sodium_memzero(draw, sizeof draw);
    if (!drawn) {
        return 0;
    }

    const BigNum d = secretScalar(privateKey);
    std::uint8_t point[kPointBytes];
    if (!d || !publicPoint(d.get(), point)) {
        return 0;
    }
    const PKey key = signingKey(d.get(), point);
    const PKeyContext context(key ? EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr) : nullptr);
    if (!context || EVP_PKEY_sign_init(context.get()) != 1) {
        return 0;
    }
    static constexpr std::uint8_t kEmpty = 0;
    std::uint8_t der[kMaxDerSignature];
    std::size_t derLength = sizeof der;
    if (EVP_PKEY_sign(context.get(), der, &derLength, digestLength == 0 ? &kEmpty : digest, digestLength) != 1) {
        return 0;
    }
    return derToRawSignature(der, derLength, signature) ? 1 : 0;
}

} // namespace orvane::collab
