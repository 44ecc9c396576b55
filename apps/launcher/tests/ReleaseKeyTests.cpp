// The built-in release key of a build configured with one (the key of the first
// standard Ed25519 test vector).

#include <orvane/launcher/ReleaseSignature.h>

#include <gtest/gtest.h>

namespace orvane::launcher {
namespace {

TEST(ReleaseKey, IsTheConfiguredKeyDecoded)
{
    const QByteArray key = releasePublicKey();
    EXPECT_EQ(key, QByteArray::fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"));
    EXPECT_EQ(key, decodeBinary(QStringLiteral(ORVANE_TEST_RELEASE_KEY), 32));
}

} // namespace
} // namespace orvane::launcher
