#pragma once

// Owning handles for the OpenSSL objects this library (and its tests) use.

#include <memory>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/x509.h>

namespace orvane::collab::ssl {

template <typename T, auto Free>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
template <typename T, auto Free>
using Handle = std::unique_ptr<T, Deleter<T, Free>>;

// Secret numbers are cleared when freed.
using BigNum = Handle<BIGNUM, BN_clear_free>;
using Bio = Handle<BIO, BIO_free>;
using Group = Handle<EC_GROUP, EC_GROUP_free>;
using Point = Handle<EC_POINT, EC_POINT_free>;
using PKey = Handle<EVP_PKEY, EVP_PKEY_free>;
using PKeyContext = Handle<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using ParamBuilder = Handle<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>;
using Params = Handle<OSSL_PARAM, OSSL_PARAM_free>;
using Signature = Handle<ECDSA_SIG, ECDSA_SIG_free>;
using Certificate = Handle<X509, X509_free>;

} // namespace orvane::collab::ssl
