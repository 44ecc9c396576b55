/*
 * Checks how the certificate and private key a host presents over TLS are created, stored and
 * reused. Certificates are decoded again directly with OpenSSL, so their fields, signature and key
 * are judged apart from the code that built them. Calls ending in "At" receive the current time as
 * an argument, which makes validity dates and expiry predictable. The storage tests load the same
 * folder several times, because what one call leaves on disk decides what the next returns.
 */
#include <orvane/collab/HostIdentity.h>

#include <filesystem>
#include <functional>

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTest>
#include <QTimeZone>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <sys/stat.h>

#include <orvane/test/Files.h>

#include "CollabTestEnvironment.h"
#include "crypto/OpenSslHandles.h"
#include "identity/HostIdentityClock.h"

namespace orvane::collab {
namespace {

namespace stdfs = std::filesystem;

using X509Ptr = ssl::Certificate;

X509Ptr parse(const QByteArray& der)
{
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.constData());
    // d2i_X509 moves the cursor past the bytes it consumed, which is why a separate pointer is
    // passed and can then be compared with the end of the data. Malformed input gives a null
    // handle, so callers check the result before using it.
    X509Ptr certificate(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
    // The whole DER and nothing after it.
    EXPECT_EQ(cursor, reinterpret_cast<const unsigned char*>(der.constData()) + der.size());
    return certificate;
}

// Copies the raw ASN.1 text instead of converting it to a date, so a test sees the exact encoding,
// including whether the year has two or four digits.
QByteArray timeText(const ASN1_TIME* time)
{
    return QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(time)), ASN1_STRING_length(time));
}

// The memory BIO reads from keyPem without copying it, so the array must outlive the BIO. A key
// that cannot be parsed gives false. Pass unencrypted PEM only: with no callback given, OpenSSL
// would ask for a passphrase on the terminal.
bool keyMatches(X509* certificate, const QByteArray& keyPem)
{
    const ssl::Bio input(BIO_new_mem_buf(keyPem.constData(), static_cast<int>(keyPem.size())));
    const ssl::PKey key(PEM_read_bio_PrivateKey(input.get(), nullptr, nullptr, nullptr));
    return key && X509_check_private_key(certificate, key.get()) == 1;
}

// lstat reports on a link itself, not its target. The mask drops the file type but keeps the
// setuid, setgid and sticky bits, so a comparison with 0700 also fails if one of those is set. If
// lstat fails, the zeroed struct gives mode 0.
mode_t modeOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.toLocal8Bit().constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

class HostIdentityTest : public test::SettingsTest {
protected:
    // Only builds the path and creates nothing, so the tests can observe loadOrCreateHostIdentity
    // making the folder.
    QString folder() const { return QString::fromStdString((home_.path() / "data" / "collab").string()); }
    QString file(const char* name) const { return folder() + QLatin1Char('/') + QLatin1String(name); }
};

TEST_F(HostIdentityTest, CertificateIsAStandardSelfSignedP256Certificate)
{
    struct Case {
        QDateTime now;
        const char* notBefore;
        const char* notAfter;
        int afterType;
    };
    // Validity starts one day before the given time and ends ten years after that time, not after
    // the start. So 2026-12-14 05:06:07.890 gives 261213050607Z to 361214050607Z, with the
    // milliseconds dropped. The second case is the same instant written at UTC+2 and must give the
    // same texts.
    const Case cases[] = {
        {QDateTime(QDate(2026, 12, 14), QTime(5, 6, 7, 890), Qt::UTC), "261213050607Z", "361214050607Z",
         V_ASN1_UTCTIME},
        {QDateTime(QDate(2026, 12, 14), QTime(7, 6, 7), QTimeZone(2 * 3600)), "261213050607Z", "361214050607Z",
         V_ASN1_UTCTIME},
        // Ten calendar years from a leap day end on 28 February.
        {QDateTime(QDate(2028, 2, 29), QTime(23, 59, 59), Qt::UTC), "280228235959Z", "380228235959Z", V_ASN1_UTCTIME},
        // From 2050 on, RFC 5280 asks for GeneralizedTime.
        {QDateTime(QDate(2040, 1, 1), QTime(0, 0, 0), Qt::UTC), "391231000000Z", "20500101000000Z",
         V_ASN1_GENERALIZEDTIME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString());
        // The "ë" makes the name non-ASCII, so the common name comparison below also covers its
        // encoding.
        const auto identity = createHostIdentityAt(QStringLiteral("Zoë's host"), c.now);
        ASSERT_TRUE(identity.has_value()) << identity.error().message;
        ASSERT_TRUE(identity->isValid());
        const QByteArray der = identity->certificate.toDer();
        EXPECT_EQ(identity->fingerprint, QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex());

        const X509Ptr certificate = parse(der);
        ASSERT_TRUE(certificate);
        EXPECT_EQ(X509_get_version(certificate.get()), 2); // version 3
        EXPECT_EQ(X509_get_ext_count(certificate.get()), 0);
        EXPECT_EQ(X509_get_signature_nid(certificate.get()), NID_ecdsa_with_SHA256);
        // Equal subject and issuer names alone do not make a certificate self-signed; its
        // signature must also verify with its own public key.
        EXPECT_EQ(X509_verify(certificate.get(), X509_get0_pubkey(certificate.get())), 1);
        EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(certificate.get()), X509_get_issuer_name(certificate.get())), 0);
        EXPECT_EQ(identity->certificate.subjectInfo(QSslCertificate::CommonName), QStringList{"Zoë's host"});
        EXPECT_EQ(EVP_PKEY_get_bits(X509_get0_pubkey(certificate.get())), 256);

        const ASN1_INTEGER* serial = X509_get0_serialNumber(certificate.get());
        // OpenSSL gives negative integers a type of their own, so the type alone tells the sign.
        EXPECT_EQ(ASN1_STRING_type(serial), V_ASN1_INTEGER); // positive
        EXPECT_LE(ASN1_STRING_length(serial), 16);

        EXPECT_EQ(ASN1_STRING_type(X509_get0_notBefore(certificate.get())), V_ASN1_UTCTIME);
        EXPECT_EQ(timeText(X509_get0_notBefore(certificate.get())), c.notBefore);
        EXPECT_EQ(ASN1_STRING_type(X509_get0_notAfter(certificate.get())), c.afterType);
        EXPECT_EQ(timeText(X509_get0_notAfter(certificate.get())), c.notAfter);

        // Pairs the returned private key with the public key inside the certificate; without this
        // match the host could not complete a TLS handshake.
        EXPECT_TRUE(keyMatches(certificate.get(), identity->privateKey.toPem()));
    }
}

TEST_F(HostIdentityTest, EachIdentityIsNew)
{
    // Both calls use the same name, so the differences below can only come from a fresh key and
    // serial number.
    const auto first = createHostIdentity(QStringLiteral("host"));
    const auto second = createHostIdentity(QStringLiteral("host"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->fingerprint, second->fingerprint);
    EXPECT_NE(first->certificate.serialNumber(), second->certificate.serialNumber());
    EXPECT_NE(first->privateKey.toPem(), second->privateKey.toPem());
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(QString::fromLatin1(first->fingerprint)).hasMatch());
    // A null certificate must give an empty fingerprint, not the SHA-256 of zero bytes, which
    // would look like a real one.
    EXPECT_TRUE(certificateFingerprint(QSslCertificate()).isEmpty());
}

// A participant sees the same certificate over TLS as the host's fingerprint says.
TEST_F(HostIdentityTest, TlsServerPresentsTheIdentity)
{
    ASSERT_TRUE(QSslSocket::supportsSsl());
    const auto identity = createHostIdentity(QStringLiteral("Orvane session host"));
    ASSERT_TRUE(identity.has_value());

    QSslServer server;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(identity->certificate);
    configuration.setPrivateKey(identity->privateKey);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server.setSslConfiguration(configuration);
    // Port 0 lets the system choose a free port, which the client then reads from serverPort().
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));

    QSslSocket client;
    // No authority vouches for a self-signed certificate, so chain verification is off and the
    // fingerprint comparison takes its place.
    client.setPeerVerifyMode(QSslSocket::VerifyNone);
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.serverPort());
    // Client and server share this thread. qWaitFor runs the event loop for both, whereas a
    // blocking wait on the client would keep the server from answering.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.isEncrypted(); }, 10000)) << client.errorString().toStdString();
    EXPECT_EQ(certificateFingerprint(client.peerCertificate()), identity->fingerprint);
}

TEST_F(HostIdentityTest, CreatedOnceOwnerOnlyAndReloaded)
{
    // Under this mask, default creation modes would give 0755 and 0644, so finding 0700 and 0600
    // shows the code restricts access itself. The mask belongs to the whole process and is
    // restored before any assertion can leave the test.
    const mode_t previousMask = ::umask(022);
    const auto created = loadOrCreateHostIdentity(folder());
    ::umask(previousMask);
    ASSERT_TRUE(created.has_value()) << created.error().message;
    EXPECT_EQ(created->certificate.subjectInfo(QSslCertificate::CommonName), QStringList{"Orvane session host"});
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(modeOf(file("host.key")), 0600u);
    EXPECT_EQ(modeOf(file("host.crt")), 0600u);
    // The two files and nothing left over from writing them.
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);

    const auto stored = QSslCertificate::fromPath(file("host.crt"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(certificateFingerprint(stored.front()), created->fingerprint);

    // The second call finds both files usable and must return the same pair, so participants who
    // know the fingerprint still recognise the host.
    const auto reloaded = loadOrCreateHostIdentity(folder());
    ASSERT_TRUE(reloaded.has_value());
    EXPECT_EQ(reloaded->fingerprint, created->fingerprint);
    EXPECT_EQ(reloaded->privateKey.toPem(), created->privateKey.toPem());
}

TEST_F(HostIdentityTest, UnusableFilesAreReplaced)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto other = createHostIdentity(QStringLiteral("other"));
    ASSERT_TRUE(other.has_value());

    struct Case {
        const char* name;
        std::function<void(const HostIdentity& stored)> spoil;
        // The time given to both later loads. Only "expiring now" changes it: nothing is spoiled,
        // but the load happens at notAfter or less than a second past it, which must already count
        // as expired.
        QDateTime loadedAt;
    };
    const auto write = [this](const char* name, const QByteArray& bytes) {
        orvane::test::writeFileBytes(file(name).toStdString(), bytes.toStdString());
    };
    const Case cases[] = {
        {"expired",
         [&](const HostIdentity&) {
             // Ten years of validity that began eleven years ago ended about a year before now.
             // Both files are replaced, so the pair matches and only its age makes it unusable.
             const auto old = createHostIdentityAt(QStringLiteral("old"), now.addYears(-11));
             write("host.crt", old->certificate.toPem());
             write("host.key", old->privateKey.toPem());
         },
         now},
        {"expiring now", [](const HostIdentity&) {}, now.addYears(10)},
        {"corrupt certificate", [&](const HostIdentity&) { write("host.crt", "-----BEGIN CERTIFICATE-----\nAAAA\n"); },
         now},
        {"corrupt key", [&](const HostIdentity&) { write("host.key", "not a key"); }, now},
        {"missing key", [&](const HostIdentity&) { stdfs::remove(file("host.key").toStdString()); }, now},
        {"key of another certificate", [&](const HostIdentity&) { write("host.key", other->privateKey.toPem()); }, now},
        {"encrypted key", [&](const HostIdentity& stored) { write("host.key", stored.privateKey.toPem("secret")); },
         now},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder does not exist here, since each round removes it at the end, so this call
        // creates a new identity for the case to spoil.
        const auto stored = loadOrCreateHostIdentityAt(folder(), now);
        ASSERT_TRUE(stored.has_value());
        c.spoil(*stored);
        const auto replaced = loadOrCreateHostIdentityAt(folder(), c.loadedAt);
        ASSERT_TRUE(replaced.has_value()) << replaced.error().message;
        EXPECT_NE(replaced->fingerprint, stored->fingerprint);
        EXPECT_NE(replaced->fingerprint, other->fingerprint);
        // What was written is what loads next.
        const auto again = loadOrCreateHostIdentityAt(folder(), c.loadedAt);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->fingerprint, replaced->fingerprint);
        stdfs::remove_all(folder().toStdString());
    }
}

TEST_F(HostIdentityTest, UnwritableFolderOrFilesAreReported)
{
    // Folder creation fails under a regular file (also for root).
    orvane::test::writeFileBytes(home_.path() / "plain", "x");
    const QString underFile = QString::fromStdString((home_.path() / "plain" / "collab").string());
    const auto noFolder = loadOrCreateHostIdentity(underFile);
    ASSERT_FALSE(noFolder.has_value());
    EXPECT_EQ(noFolder.error().message, "cannot create " + underFile.toStdString());

    // A folder standing in a file's place cannot be replaced.
    stdfs::create_directories((home_.path() / "data" / "collab" / "host.key" / "inside"));
    // The key is written before the certificate, so a failure here must leave no certificate
    // behind.
    const auto noKey = loadOrCreateHostIdentity(folder());
    ASSERT_FALSE(noKey.has_value());
    EXPECT_EQ(noKey.error().message, "cannot write " + file("host.key").toStdString());
    EXPECT_FALSE(stdfs::exists(file("host.crt").toStdString()));

    // Moves the obstacle from the key to the certificate. The key can now be written, and it stays
    // on disk when the certificate fails.
    stdfs::remove_all(file("host.key").toStdString());
    stdfs::create_directories(file("host.crt").toStdString() + "/inside");
    const auto noCertificate = loadOrCreateHostIdentity(folder());
    ASSERT_FALSE(noCertificate.has_value());
    EXPECT_EQ(noCertificate.error().message, "cannot write " + file("host.crt").toStdString());
    EXPECT_TRUE(stdfs::is_regular_file(file("host.key").toStdString()));
}

} // namespace
} // namespace orvane::collab
