#pragma once

// Independent checks of P-256 results with OpenSSL: the public point of a private
// scalar and ECDSA verification of raw r‖s signatures.

#include <cstdint>
#include <span>
#include <vector>

namespace orvane::collab::test {

// x‖y (64 bytes) of d·G, or empty on failure.
std::vector<std::uint8_t> openSslPublicKey(std::span<const std::uint8_t> privateKey);

// True when the 64-byte r‖s signature over the digest verifies under the 64-byte x‖y key.
bool openSslVerify(std::span<const std::uint8_t> publicKey, std::span<const std::uint8_t> digest,
                   std::span<const std::uint8_t> signature);

} // namespace orvane::collab::test
