
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "crypto/XChaCha20Poly1305.h"
#include "session/crypto/CryptoTestBytes.h"

namespace orvane::collab {
namespace {

using test::Bytes;
using test::hexBytes;
using test::sequence;
using test::textBytes;

const char* const kSunscreen = "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
                               "future, sunscreen would be it.";

TEST(XChaCha20Poly1305, HChaCha20Vector)
{
    const Bytes key = sequence(0x00, 32);
    const Bytes input = hexBytes("000000090000004a0000000031415927");
    Bytes subkey(32);
    hchacha20(subkey.data(), key.data(), input.data());
    EXPECT_EQ(subkey, hexBytes("82413b4227b27bfed30e42508a877d73a0f9e4d58a74a853c12ec41326d3ecdc"));
}

TEST(XChaCha20Poly1305, AeadVector)
{
    const Bytes key = sequence(0x80, 32);
    const Bytes nonce = sequence(0x40, 24);
    const Bytes ad = hexBytes("50515253c0c1c2c3c4c5c6c7");
    const Bytes plaintext = textBytes(kSunscreen);
    ASSERT_EQ(plaintext.size(), 114u);
    const Bytes expected = hexBytes(
        "bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb731c7f1b0b4aa6440bf3a82f4eda7e39ae64c670"
        "8c54c216cb96b72e1213b4522f8c9ba40db5d945b11b69b982c1bb9e3f3fac2bc369488f76b2383565d3fff921f9664c97637da9"
        "768812f615c68b13b52e");

    Bytes ciphertext(plaintext.size());
    Bytes tag(16);
    aeadSeal(ciphertext.data(), tag.data(), key.data(), nonce.data(), ad.data(), ad.size(), plaintext.data(),
             plaintext.size());
    EXPECT_EQ(ciphertext, expected);
    EXPECT_EQ(tag, hexBytes("c0875924c1c7987947deafd8780acf49"));

    Bytes opened(plaintext.size());
    ASSERT_EQ(aeadOpen(opened.data(), tag.data(), key.data(), nonce.data(), ad.data(), ad.size(), ciphertext.data(),
                       ciphertext.size()),
              0);
    EXPECT_EQ(opened, plaintext);

    // In place, as the datagram code may use it.
    Bytes buffer = plaintext;
    aeadSeal(buffer.data(), tag.data(), key.data(), nonce.data(), ad.data(), ad.size(), buffer.data(), buffer.size());
    EXPECT_EQ(buffer, expected);
}

TEST(XChaCha20Poly1305, EmptyMessageAndAd)
{
    const Bytes key = sequence(1, 32);
    const Bytes nonce = sequence(2, 24);
    Bytes tag(16, 0);
    aeadSeal(nullptr, tag.data(), key.data(), nonce.data(), nullptr, 0, nullptr, 0);
    EXPECT_NE(tag, Bytes(16, 0));
    EXPECT_EQ(aeadOpen(nullptr, tag.data(), key.data(), nonce.data(), nullptr, 0, nullptr, 0), 0);
    tag[0] ^= 1;
    EXPECT_EQ(aeadOpen(nullptr, tag.data(), key.data(), nonce.data(), nullptr, 0, nullptr, 0), -1);
}

// Every single-bit change of any input is refused, and the output buffer keeps what
// it held before (libsodium alone would clear it).
TEST(XChaCha20Poly1305, AnyFlippedBitIsRefusedAndOutputKept)
{
    const Bytes key = sequence(0x80, 32);
    const Bytes nonce = sequence(0x40, 24);
    const Bytes ad = hexBytes("50515253c0c1c2c3c4c5c6c7");
    const Bytes plaintext = textBytes("presence 0123456789");
    Bytes ciphertext(plaintext.size());
    Bytes tag(16);
    aeadSeal(ciphertext.data(), tag.data(), key.data(), nonce.data(), ad.data(), ad.size(), plaintext.data(),
             plaintext.size());

    struct Input {
        const char* name;
        const Bytes* bytes;
    };
    const Input inputs[] = {{"ciphertext", &ciphertext}, {"tag", &tag}, {"nonce", &nonce}, {"key", &key}, {"ad", &ad}};
    for (const Input& input : inputs) {
        for (std::size_t bit = 0; bit < input.bytes->size() * 8; ++bit) {
            SCOPED_TRACE(std::string(input.name) + " bit " + std::to_string(bit));
            Bytes c = ciphertext, t = tag, n = nonce, k = key, a = ad;
            Bytes* copies[] = {&c, &t, &n, &k, &a};
            Bytes& changed = *copies[&input - inputs];
            changed[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
            Bytes output(plaintext.size(), 0xA5);
            ASSERT_EQ(aeadOpen(output.data(), t.data(), k.data(), n.data(), a.data(), a.size(), c.data(), c.size()),
                      -1);
            ASSERT_EQ(output, Bytes(plaintext.size(), 0xA5));
        }
    }
}

TEST(XChaCha20Poly1305, ChaCha20VectorWithEightByteNonce)
{
    const Bytes key = sequence(0x00, 32);
    const Bytes nonce = hexBytes("0000004a00000000");
    const Bytes plaintext = textBytes(kSunscreen);
    Bytes out(plaintext.size());
    EXPECT_EQ(chacha20(out.data(), plaintext.data(), plaintext.size(), nonce.data(), 1, key.data()), 3u);
    EXPECT_EQ(out, hexBytes("6e2e359a2568f98041ba0728dd0d6981e97e7aec1d4360c20a27afccfd9fae0bf91b65c5524733ab8f593dab"
                            "cd62b3571639d624e65152ab8f530c359f0861d807ca0dbf500d6a6156a38e088a22b65e52bc514d16ccf806"
                            "818ce91ab77937365af90bbf74a35be6b40b8eedf2785e42874d"));
    EXPECT_EQ(chacha20(out.data(), out.data(), 64, nonce.data(), 7, key.data()), 8u);
    EXPECT_EQ(chacha20(nullptr, nullptr, 0, nonce.data(), 7, key.data()), 7u);
}

TEST(XChaCha20Poly1305, Poly1305VectorInPieces)
{
    const Bytes key = hexBytes("85d6be7857556d337f4452fe42d506a80103808afb0db2fd4abff6af4149f51b");
    const Bytes message = textBytes("Cryptographic Forum Research Group");
    const Bytes expected = hexBytes("a8061dc1305136c6c22b8baf0c0127a9");
    for (const std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{16}, std::size_t{17}, message.size()}) {
        SCOPED_TRACE(split);
        Poly1305State state;
        poly1305Init(state, key.data());
        poly1305Update(state, message.data(), split);
        poly1305Update(state, message.data() + split, message.size() - split);
        Bytes tag(16);
        poly1305Final(state, tag.data());
        EXPECT_EQ(tag, expected);
        EXPECT_TRUE(std::all_of(std::begin(state.opaque), std::end(state.opaque), [](auto b) { return b == 0; }));
    }
}

TEST(XChaCha20Poly1305, Verify16)
{
    const Bytes a = sequence(3, 16);
    Bytes b = a;
    EXPECT_EQ(verify16(a.data(), b.data()), 0);
    b[15] ^= 0x80;
    EXPECT_NE(verify16(a.data(), b.data()), 0);
}

} // namespace
} // namespace orvane::collab
