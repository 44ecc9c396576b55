/*
 * Keeps a session host's certificate and private key as two PEM files in one folder and hands them
 * back as a HostIdentity. Loading first tries the stored pair; when that cannot be used, a new
 * identity is created, the folder is limited to its owner and both files are written before the
 * identity is returned. The caller's time serves both the expiry test and the creation of a new
 * certificate; loadOrCreateHostIdentity passes the current UTC time.
 */
#include <orvane/collab/HostIdentity.h>

#include <filesystem>
#include <span>
#include <system_error>

#include <QDir>
#include <QStandardPaths>

#include <orvane/core/FileSystem.h>

#include "crypto/Wipe.h"
#include "identity/HostIdentityClock.h"
#include "identity/KeyMatch.h"

namespace orvane::collab {
namespace {

const QString kCommonName = QStringLiteral("Orvane session host");

std::filesystem::path toPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

// A file that cannot be read gives an empty array. That parses as neither a certificate nor a key,
// so storedIdentity ends up reporting no stored pair.
QByteArray readFile(const QString& path)
{
    auto bytes = fs::readTextFile(toPath(path));
    return bytes ? QByteArray::fromStdString(*bytes) : QByteArray();
}

// The stored pair when both files read, the certificate has not expired and the key
// is the certificate's (a crash between the two writes leaves a mismatched pair).
std::optional<HostIdentity> storedIdentity(const QString& certificatePath, const QString& keyPath, const QDateTime& now)
{
    const QByteArray certificatePem = readFile(certificatePath);
    QByteArray keyPem = readFile(keyPath);
    HostIdentity identity;
    identity.certificate = QSslCertificate(certificatePem, QSsl::Pem);
    identity.privateKey = QSslKey(keyPem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey, QByteArray());
    const bool usable = identity.isValid() && identity.certificate.expiryDate() > now &&
                        privateKeyMatchesCertificate(keyPem, identity.certificate.toDer());
    // Placed before the usable test so that the PEM text is wiped on both ways out.
    wipe(keyPem);
    if (!usable) {
        return std::nullopt;
    }
    identity.fingerprint = certificateFingerprint(identity.certificate);
    return identity;
}

// Takes the bytes by value so that it can wipe them after the write, whether or not the write
// succeeded.
Result<void> writeOwnerOnly(const QString& path, QByteArray bytes)
{
    const auto data =
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    const bool written = fs::writePrivateFileAtomic(toPath(path), data).has_value();
    wipe(bytes);
    if (!written) {
        return makeError("cannot write {}", path.toStdString());
    }
    return {};
}

} // namespace

QString defaultIdentityFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("collab"));
}

std::expected<HostIdentity, orvane::Error> loadOrCreateHostIdentityAt(const QString& folder, const QDateTime& now)
{
    const QString certificatePath = QDir(folder).filePath(QStringLiteral("host.crt"));
    const QString keyPath = QDir(folder).filePath(QStringLiteral("host.key"));
    // An expired, mismatched or unreadable pair is not an error: it is replaced below by an
    // identity with a new fingerprint.
    if (auto stored = storedIdentity(certificatePath, keyPath, now)) {
        return *stored;
    }

    auto identity = createHostIdentityAt(kCommonName, now);
    if (!identity) {
        return identity;
    }
    // The folder holds a private key: owner only, like the files in it.
    std::error_code error;
    const std::filesystem::path folderPath = toPath(folder);
    std::filesystem::create_directories(folderPath, error);
    // Permissions are also replaced on a folder that already existed. The step is skipped after a
    // failed creation, so that it cannot overwrite the error tested next.
    if (!error) {
        std::filesystem::permissions(folderPath, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
    }
    if (error) {
        return makeError("cannot create {}", folder.toStdString());
    }
    // The key first: a certificate without its key would be of no use.
    if (auto written = writeOwnerOnly(keyPath, identity->privateKey.toPem()); !written) {
        return std::unexpected(written.error());
    }
    if (auto written = writeOwnerOnly(certificatePath, identity->certificate.toPem()); !written) {
        return std::unexpected(written.error());
    }
    return identity;
}

std::expected<HostIdentity, orvane::Error> loadOrCreateHostIdentity(const QString& folder)
{
    return loadOrCreateHostIdentityAt(folder, QDateTime::currentDateTimeUtc());
}

} // namespace orvane::collab
