#include "session/crypto/OpenSslCheck.h"

#include <algorithm>

#include <openssl/core_names.h>
#include <openssl/obj_mac.h>

#include "crypto/OpenSslHandles.h"

namespace orvane::collab::test {
namespace {

using ssl::BigNum;
using ssl::Group;
using ssl::ParamBuilder;
using ssl::Params;
using ssl::PKey;
using ssl::PKeyContext;
using ssl::Point;
using ssl::Signature;

PKey publicKeyFrom(std::span<const std::uint8_t> xy)
{
    std::uint8_t point[65] = {0x04};
    std::copy(xy.begin(), xy.end(), point + 1);
    const ParamBuilder builder(OSSL_PARAM_BLD_new());
    OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, SN_X9_62_prime256v1, 0);
    OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point);
    const Params params(OSSL_PARAM_BLD_to_param(builder.get()));
    const PKeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
        return nullptr;
    }
    return PKey(key);
}

} // namespace

std::vector<std::uint8_t> openSslPublicKey(std::span<const std::uint8_t> privateKey)
{
    const Group group(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
    const Point q(EC_POINT_new(group.get()));
    const BigNum d(BN_bin2bn(privateKey.data(), static_cast<int>(privateKey.size()), nullptr));
    std::uint8_t point[65];
    if (EC_POINT_mul(group.get(), q.get(), d.get(), nullptr, nullptr, nullptr) != 1 ||
        EC_POINT_point2oct(group.get(), q.get(), POINT_CONVERSION_UNCOMPRESSED, point, sizeof point, nullptr) !=
            sizeof point) {
        return {};
    }
    return {point + 1, point + 65};
}

bool openSslVerify(std::span<const std::uint8_t> publicKey, std::span<const std::uint8_t> digest,
                   std::span<const std::uint8_t> signature)
{
    const PKey key = publicKeyFrom(publicKey);
    Signature raw(ECDSA_SIG_new());
    if (!key || !raw ||
        ECDSA_SIG_set0(raw.get(), BN_bin2bn(signature.data(), 32, nullptr),
                       BN_bin2bn(signature.data() + 32, 32, nullptr)) != 1) {
        return false;
    }
    unsigned char* der = nullptr;
    const int derLength = i2d_ECDSA_SIG(raw.get(), &der);
    const PKeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    const bool verified =
        derLength > 0 && EVP_PKEY_verify_init(context.get()) == 1 &&
        EVP_PKEY_verify(context.get(), der, static_cast<std::size_t>(derLength), digest.data(), digest.size()) == 1;
    OPENSSL_free(der);
    return verified;
}

} // namespace orvane::collab::test
