/*
 * Implements the header's cipher functions as thin calls into libsodium, translating between the
 * two argument orders and null rules. The sealing, stream and subkey functions and poly1305Init
 * make sure the library is initialised; poly1305Update and poly1305Final rely on poly1305Init
 * having run on the same state. That state belongs to the caller.
 */
#include "crypto/XChaCha20Poly1305.h"

#include "crypto/Sodium.h"

namespace orvane::collab {

// The header spells these sizes as plain array lengths, so a mismatch has to stop the build rather
// than overrun a caller's buffer.
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == 32);
static_assert(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES == 24);
static_assert(crypto_aead_xchacha20poly1305_ietf_ABYTES == 16);
// libsodium's state is placed directly in the caller's opaque bytes, which must therefore be as
// large and as strictly aligned.
static_assert(sizeof(crypto_onetimeauth_poly1305_state) <= sizeof(Poly1305State));
static_assert(alignof(crypto_onetimeauth_poly1305_state) <= alignof(Poly1305State));

namespace {

crypto_onetimeauth_poly1305_state* sodiumState(Poly1305State& state)
{
    return reinterpret_cast<crypto_onetimeauth_poly1305_state*>(state.opaque);
}

// libsodium declares its buffers non-null even when their length is 0; callers may
// pass null then, so an empty message gets an address that is never read or written.
std::uint8_t gNoBytes[1];

template <typename T>
T* orNoBytes(T* bytes)
{
    return bytes != nullptr ? bytes : gNoBytes;
}

} // namespace

void aeadSeal(std::uint8_t* ciphertext, std::uint8_t tag[16], const std::uint8_t key[32], const std::uint8_t nonce[24],
              const std::uint8_t* ad, std::size_t adLength, const std::uint8_t* plaintext, std::size_t length)
{
    sodiumReady();
    crypto_aead_xchacha20poly1305_ietf_encrypt_detached(orNoBytes(ciphertext), tag, nullptr, plaintext, length, ad,
                                                        adLength, nullptr, nonce, key);
}

int aeadOpen(std::uint8_t* plaintext, const std::uint8_t tag[16], const std::uint8_t key[32],
             const std::uint8_t nonce[24], const std::uint8_t* ad, std::size_t adLength, const std::uint8_t* ciphertext,
             std::size_t length)
{
    sodiumReady();
    // libsodium clears the output when the tag is wrong; asked for no output it only
    // checks the tag, so the caller's buffer is written only once that has passed.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt_detached(nullptr, nullptr, orNoBytes(ciphertext), length, tag, ad,
                                                            adLength, nonce, key) != 0) {
        return -1;
    }
    // This pass computes the tag again before decrypting, so an authentic message is authenticated
    // twice: the price of leaving the output alone on failure.
    return crypto_aead_xchacha20poly1305_ietf_decrypt_detached(orNoBytes(plaintext), nullptr, orNoBytes(ciphertext),
                                                               length, tag, ad, adLength, nonce, key) == 0
               ? 0
               : -1;
}

void hchacha20(std::uint8_t out[32], const std::uint8_t key[32], const std::uint8_t in[16])
{
    sodiumReady();
    // libsodium takes the input before the key; the null constant selects the standard one.
    crypto_core_hchacha20(out, in, key, nullptr);
}

std::uint64_t chacha20(std::uint8_t* out, const std::uint8_t* in, std::size_t length, const std::uint8_t nonce[8],
                       std::uint64_t counter, const std::uint8_t key[32])
{
    sodiumReady();
    crypto_stream_chacha20_xor_ic(orNoBytes(out), orNoBytes(in), length, nonce, counter, key);
    // Rounds up to whole 64-byte blocks: 65 bytes from counter 5 use blocks 5 and 6 and return 7.
    // The rest of a partly used block is skipped by a call that continues from there.
    return counter + (static_cast<std::uint64_t>(length) + 63) / 64;
}

void poly1305Init(Poly1305State& state, const std::uint8_t key[32])
{
    sodiumReady();
    crypto_onetimeauth_poly1305_init(sodiumState(state), key);
}

void poly1305Update(Poly1305State& state, const std::uint8_t* data, std::size_t length)
{
    crypto_onetimeauth_poly1305_update(sodiumState(state), data, length);
}

void poly1305Final(Poly1305State& state, std::uint8_t tag[16])
{
    crypto_onetimeauth_poly1305_final(sodiumState(state), tag);
    // Another message needs poly1305Init first, with a new key, since a Poly1305 key serves one
    // message.
    sodium_memzero(state.opaque, sizeof state.opaque);
}

int verify16(const std::uint8_t a[16], const std::uint8_t b[16])
{
    return crypto_verify_16(a, b);
}

} // namespace orvane::collab
