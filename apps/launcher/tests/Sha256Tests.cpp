/*
 * Checks the launcher's SHA-256 wrapper against published digests and against Qt's own hash, both
 * for input given at once and for input added in pieces.
 */
#include <orvane/launcher/Sha256.h>

#include <random>

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace orvane::launcher {
namespace {

TEST(Sha256, GivesTheKnownDigests)
{
    const struct {
        QByteArray input;
        QByteArray digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sha256::hexOf(c.input), c.digest) << c.input.constData();
    }
}

TEST(Sha256, ChunksOfAnySizeGiveTheDigestOfTheWholeAndTheHashStaysOpen)
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    QByteArray bytes(300'001, Qt::Uninitialized);
    for (char& byte : bytes) {
        byte = static_cast<char>(random());
    }
    const QByteArray whole = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();

    Sha256 hash;
    qsizetype offset = 0;
    // The sizes aim at the 64-byte block of SHA-256: 1 + 63 fills one block exactly, 65 runs one
    // byte past the next, and 0 must change nothing. Together they use 4225 bytes, leaving 295776
    // for the last add.
    for (const qsizetype chunk : {qsizetype{0}, qsizetype{1}, qsizetype{63}, qsizetype{65}, qsizetype{4096}}) {
        hash.add(QByteArrayView(bytes).sliced(offset, chunk));
        offset += chunk;
    }
    // Reading the digest part-way does not end the hash.
    EXPECT_EQ(hash.hexDigest(), QCryptographicHash::hash(bytes.first(offset), QCryptographicHash::Sha256).toHex());
    hash.add(QByteArrayView(bytes).sliced(offset));
    EXPECT_EQ(hash.hexDigest(), whole);
}

} // namespace
} // namespace orvane::launcher
