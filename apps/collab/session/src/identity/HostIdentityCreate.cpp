/*
 * Makes a self-signed P-256 certificate and its private key. A new key pair, a random serial, the
 * name and the validity go into the to-be-signed part; its SHA-256 digest is signed with that same
 * key, and both are wrapped into the certificate. Qt then parses the certificate and the key, and
 * the fingerprint is taken from the parsed certificate.
 */
#include <orvane/collab/HostIdentity.h>

#include <cstdint>

#include <QCryptographicHash>

#include "crypto/P256.h"
#include "crypto/RandomSource.h"
#include "crypto/SystemRandom.h"
#include "crypto/Wipe.h"
#include "identity/Der.h"
#include "identity/HostIdentityClock.h"

namespace orvane::collab {
namespace {

constexpr qsizetype kSerialBytes = 16;
constexpr int kValidYears = 10;

const QByteArray& ecdsaWithSha256()
{
    static const QByteArray kOid = der::objectId(QByteArray::fromHex("2a8648ce3d040302"));
    return kOid;
}

const QByteArray& ecPublicKey()
{
    static const QByteArray kOid = der::objectId(QByteArray::fromHex("2a8648ce3d0201"));
    return kOid;
}

const QByteArray& prime256v1()
{
    static const QByteArray kOid = der::objectId(QByteArray::fromHex("2a8648ce3d030107"));
    return kOid;
}

// The random source the host key is made with: Qt's system generator, which cannot fail.
int qtSystemRandom(std::uint8_t* destination, std::size_t count)
{
    fillSystemRandom(destination, count);
    return 1;
}

QByteArray bitString(const QByteArray& bits)
{
    // A BIT STRING starts with the number of unused bits in its last byte, 0 here because whole
    // bytes are passed.
    return der::tlv(der::kBitString, '\0' + bits);
}

QByteArray toBeSigned(const QString& commonName, const QByteArray& serial, const QDateTime& now,
                      const QByteArray& publicPoint)
{
    // X.509 counts versions from 0, so 2 means v3.
    const QByteArray version = der::tlv(der::kContext0, der::tlv(der::kInteger, QByteArray(1, '\x02')));
    // Starting a day early lets a peer whose clock runs up to a day slow accept a new certificate.
    const QByteArray validity =
        der::tlv(der::kSequence, der::time(now.addDays(-1)) + der::time(now.addYears(kValidYears)));
    const QByteArray keyInfo =
        der::tlv(der::kSequence, der::tlv(der::kSequence, ecPublicKey() + prime256v1()) + bitString(publicPoint));
    // X.509 fixes this order. The name appears twice, as issuer and as subject, because the
    // certificate is self-signed.
    return der::tlv(der::kSequence, version + der::integer(serial) + der::tlv(der::kSequence, ecdsaWithSha256()) +
                                        der::name(commonName) + validity + der::name(commonName) + keyInfo);
}

// RFC 5915 ECPrivateKey in PEM. The caller wipes it.
QByteArray privateKeyPem(const std::uint8_t (&scalar)[32], const QByteArray& publicPoint)
{
    QByteArray scalarBytes(reinterpret_cast<const char*>(scalar), sizeof scalar);
    // The scalar goes in as an OCTET STRING of its full 32 bytes, leading zeros included, where
    // der::integer would drop them.
    QByteArray structure = der::tlv(
        der::kSequence, der::tlv(der::kInteger, QByteArray(1, '\x01')) + der::tlv(der::kOctetString, scalarBytes) +
                            der::tlv(der::kContext0, prime256v1()) + der::tlv(der::kContext1, bitString(publicPoint)));
    QByteArray pem = der::pem("EC PRIVATE KEY", structure);
    wipe(scalarBytes);
    wipe(structure);
    return pem;
}

} // namespace

std::expected<HostIdentity, orvane::Error> createHostIdentityAt(const QString& commonName, const QDateTime& now)
{
    // The setting is process-wide and stays after the return: later p256MakeKey and p256Sign calls
    // draw from this generator until another source is set.
    setRandomSource(&qtSystemRandom);
    std::uint8_t publicKey[64];
    std::uint8_t privateKey[32];
    if (p256MakeKey(publicKey, privateKey, p256Curve()) != 1) {
        return makeError("could not generate the host key");
    }
    // p256MakeKey gives x and y alone; certificate and key both carry the uncompressed point, 65
    // bytes with its 0x04 prefix.
    const QByteArray publicPoint = '\x04' + QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey);

    QByteArray serial(kSerialBytes, Qt::Uninitialized);
    fillSystemRandom(reinterpret_cast<std::uint8_t*>(serial.data()), kSerialBytes);
    // Keeps the serial positive without an extra zero byte: a first byte of F3 becomes 73, so at
    // most 16 bytes are encoded, within RFC 5280's limit of 20.
    serial[0] = static_cast<char>(serial[0] & 0x7F);

    // Whole seconds, as the certificate's times hold no more.
    const QDateTime start = now.toUTC().addMSecs(-now.toUTC().time().msec());
    // The bytes hashed here must be the very ones embedded below, or the signature would not
    // verify.
    const QByteArray tbs = toBeSigned(commonName, serial, start, publicPoint);
    const QByteArray digest = QCryptographicHash::hash(tbs, QCryptographicHash::Sha256);
    std::uint8_t signature[64];
    if (p256Sign(privateKey, reinterpret_cast<const std::uint8_t*>(digest.constData()),
                 static_cast<std::size_t>(digest.size()), signature, p256Curve()) != 1) {
        sodium_memzero(privateKey, sizeof privateKey);
        return makeError("could not sign the host certificate");
    }
    const auto half = [&](int offset) { return QByteArray(reinterpret_cast<const char*>(signature + offset), 32); };
    // X.509 wants r and s as two INTEGERs in a SEQUENCE, not the raw 64 bytes, so the encoded
    // length varies with their leading bytes.
    const QByteArray signatureValue =
        bitString(der::tlv(der::kSequence, der::integer(half(0)) + der::integer(half(32))));
    const QByteArray certificateDer =
        der::tlv(der::kSequence, tbs + der::tlv(der::kSequence, ecdsaWithSha256()) + signatureValue);

    QByteArray keyPem = privateKeyPem(privateKey, publicPoint);
    sodium_memzero(privateKey, sizeof privateKey);

    HostIdentity identity;
    identity.certificate = QSslCertificate(certificateDer, QSsl::Der);
    identity.privateKey = QSslKey(keyPem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey, QByteArray());
    wipe(keyPem);
    // Qt's constructors report no error and only leave a null object, so a rejected certificate or
    // key has to be caught before the identity is returned.
    if (!identity.isValid()) {
        return makeError("the TLS backend rejected the generated host identity");
    }
    identity.fingerprint = certificateFingerprint(identity.certificate);
    return identity;
}

std::expected<HostIdentity, orvane::Error> createHostIdentity(const QString& commonName)
{
    return createHostIdentityAt(commonName, QDateTime::currentDateTimeUtc());
}

} // namespace orvane::collab
