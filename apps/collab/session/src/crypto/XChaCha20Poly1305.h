#pragma once

// XChaCha20-Poly1305 authenticated encryption (the IETF XChaCha construction: RFC
// 8439's ChaCha20-Poly1305 with a 24-byte nonce whose first 16 bytes derive a subkey
// through HChaCha20), with which session datagrams are sealed, and its building
// blocks under their standard names. Results match every other implementation of the
// same standards byte for byte.
//
// Keys are 32 bytes, nonces 24, tags 16; associated data and messages have any length
// (a pointer may be null when its length is 0). Secret temporaries are wiped. Nothing
// throws, logs or allocates; every function is re-entrant.

#include <cstddef>
#include <cstdint>

#include <orvane/collab/Export.h>

namespace orvane::collab {

// Writes `length` bytes of ciphertext (which may be the plaintext's own buffer) and
// the tag. Cannot fail.
ORVANE_COLLAB_API void aeadSeal(std::uint8_t* ciphertext, std::uint8_t tag[16], const std::uint8_t key[32],
                                const std::uint8_t nonce[24], const std::uint8_t* ad, std::size_t adLength,
                                const std::uint8_t* plaintext, std::size_t length);

// 0 with `length` bytes of plaintext written when the tag is authentic; -1 otherwise,
// and then the output is left exactly as it was.
ORVANE_COLLAB_API int aeadOpen(std::uint8_t* plaintext, const std::uint8_t tag[16], const std::uint8_t key[32],
                               const std::uint8_t nonce[24], const std::uint8_t* ad, std::size_t adLength,
                               const std::uint8_t* ciphertext, std::size_t length);

// HChaCha20: a 32-byte subkey from a key and 16 input bytes.
ORVANE_COLLAB_API void hchacha20(std::uint8_t out[32], const std::uint8_t key[32], const std::uint8_t in[16]);

// The ChaCha20 stream (20 rounds) with an 8-byte nonce and a 64-bit little-endian
// block counter, XORed over `length` bytes of `in` (pass zeros for the bare
// keystream); `out` may be `in`. Returns the counter of the block after the last one
// used.
ORVANE_COLLAB_API std::uint64_t chacha20(std::uint8_t* out, const std::uint8_t* in, std::size_t length,
                                         const std::uint8_t nonce[8], std::uint64_t counter,
                                         const std::uint8_t key[32]);

// The Poly1305 one-time authenticator of RFC 8439, fed in pieces. The state holds
// key material: poly1305Final wipes it.
struct alignas(16) Poly1305State {
    std::uint8_t opaque[256];
};

ORVANE_COLLAB_API void poly1305Init(Poly1305State& state, const std::uint8_t key[32]);
ORVANE_COLLAB_API void poly1305Update(Poly1305State& state, const std::uint8_t* data, std::size_t length);
ORVANE_COLLAB_API void poly1305Final(Poly1305State& state, std::uint8_t tag[16]);

// Compares two 16-byte values in constant time: 0 when equal, -1 otherwise.
ORVANE_COLLAB_API int verify16(const std::uint8_t a[16], const std::uint8_t b[16]);

} // namespace orvane::collab
