#pragma once

// A certificate authority made for one test, and a host certificate for "127.0.0.1"
// that it signed: what a host presents when its certificate passes the TLS layer's
// own checks once the authority is trusted, so that the client's pinning is what
// stands between it and the password.

#include <memory>

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace orvane::collab::test {

struct IssuedHost {
    QSslCertificate authority;
    QSslCertificate certificate;
    QSslKey privateKey;
};

namespace authority_detail {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;

inline void addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

inline Certificate makeCertificate(long serial, const char* commonName, EVP_PKEY* key, X509* issuer)
{
    Certificate certificate(X509_new());
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 86'400);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), issuer != nullptr ? X509_get_subject_name(issuer) : name);
    return certificate;
}

inline QByteArray pem(X509* certificate)
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), certificate);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

inline QByteArray pem(EVP_PKEY* key)
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

} // namespace authority_detail

inline IssuedHost issueHostCertificate()
{
    using namespace authority_detail;
    const Key authorityKey(EVP_EC_gen("P-256"));
    const Certificate authority = makeCertificate(1, "Throwaway test authority", authorityKey.get(), nullptr);
    addExtension(authority.get(), authority.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(authority.get(), authority.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    X509_sign(authority.get(), authorityKey.get(), EVP_sha256());

    const Key hostKey(EVP_EC_gen("P-256"));
    const Certificate host = makeCertificate(2, "127.0.0.1", hostKey.get(), authority.get());
    addExtension(host.get(), authority.get(), NID_subject_alt_name, "IP:127.0.0.1");
    addExtension(host.get(), authority.get(), NID_ext_key_usage, "serverAuth");
    X509_sign(host.get(), authorityKey.get(), EVP_sha256());

    return {QSslCertificate(pem(authority.get())), QSslCertificate(pem(host.get())),
            QSslKey(pem(hostKey.get()), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey)};
}

} // namespace orvane::collab::test
