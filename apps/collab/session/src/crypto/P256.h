#pragma once

// ECDSA key generation and signing on NIST P-256 (secp256r1), with which a session
// host makes and signs its self-signed certificate. Byte formats, all big-endian:
// private key 32 bytes (the scalar d, 1 <= d < n); public key 64 bytes (x then y of
// Q = dG, the uncompressed point without its 0x04 prefix); signature 64 bytes (r then
// s).
//
// Random bytes come from the installed random source (RandomSource.h). Both functions
// report failure only by returning 0: the source failed, or no valid value came out.
// Nothing throws or logs; secrets are wiped. Use them on the main thread, as the
// random-source setting is.

#include <cstddef>
#include <cstdint>

#include <orvane/collab/Export.h>

namespace orvane::collab {

// The P-256 domain parameters of FIPS 186-4 and SEC 2. Big numbers are 64-bit words,
// least significant word first.
struct P256Curve {
    int words = 4;
    int bytes = 32;
    int orderBits = 256;
    std::uint64_t p[4] = {};
    std::uint64_t n[4] = {};
    std::uint64_t gx[4] = {};
    std::uint64_t gy[4] = {};
    std::uint64_t b[4] = {};
};

// The one curve description.
ORVANE_COLLAB_API const P256Curve& p256Curve();

// 1 with both keys written; 0 when the source failed, when 64 draws gave no scalar
// below n, or when the curve is not P-256 (nothing is written then).
ORVANE_COLLAB_API int p256MakeKey(std::uint8_t publicKey[64], std::uint8_t privateKey[32], const P256Curve& curve);

// Signs a message digest (ECDSA; the host signs SHA-256 digests): the leftmost 256
// bits of a longer digest are used, a shorter one is taken whole. Each signature
// uses a fresh nonce, so two signatures of one digest differ. 1 with the signature
// written; 0 when the source failed, the private key is not in [1, n) or signing
// failed.
ORVANE_COLLAB_API int p256Sign(const std::uint8_t privateKey[32], const std::uint8_t* digest, std::size_t digestLength,
                               std::uint8_t signature[64], const P256Curve& curve);

} // namespace orvane::collab
