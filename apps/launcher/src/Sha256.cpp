/*
 * Computes SHA-256 through OpenSSL, piece by piece or in one call. The object owns its context,
 * and the first failure sticks: later data is ignored and the digest comes back empty, so callers
 * need to check only the result.
 */
#include <orvane/launcher/Sha256.h>

#include <array>
#include <memory>

#include <openssl/evp.h>

namespace orvane::launcher {
namespace {

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

Sha256::Sha256() : context_(EVP_MD_CTX_new())
{
    failed_ = context_ == nullptr || EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1;
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(context_);
}

void Sha256::add(QByteArrayView bytes)
{
    // Skipping empty input changes no digest: hexOf of nothing still gives the hash of the empty
    // message, not an empty array.
    if (!failed_ && !bytes.isEmpty()) {
        failed_ = EVP_DigestUpdate(context_, bytes.data(), static_cast<std::size_t>(bytes.size())) != 1;
    }
}

QByteArray Sha256::hexDigest() const
{
    if (failed_) {
        return {};
    }
    // Finishing a copy leaves this hash open for more data.
    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> copy(EVP_MD_CTX_new());
    // The buffer fits OpenSSL's largest digest; length then says how many bytes SHA-256 filled,
    // 32, which become 64 digits.
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (!copy || EVP_MD_CTX_copy_ex(copy.get(), context_) != 1 ||
        EVP_DigestFinal_ex(copy.get(), digest.data(), &length) != 1) {
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(digest.data()), static_cast<qsizetype>(length)).toHex();
}

QByteArray Sha256::hexOf(QByteArrayView bytes)
{
    Sha256 hash;
    hash.add(bytes);
    return hash.hexDigest();
}

} // namespace orvane::launcher
