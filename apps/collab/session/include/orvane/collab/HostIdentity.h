#pragma once

// The identity with which a session host proves itself: a self-signed certificate
// over a NIST P-256 key, whose SHA-256 fingerprint participants pin. It is made once
// per user, kept in "host.crt" and "host.key" (PEM; the folder and both files owner
// only) and reused until the certificate expires, ten years after creation, or the
// pair stops being usable (unreadable, corrupt, or a key that is not the
// certificate's); a new identity has a new fingerprint.
//
// Failures come back as errors with the messages below; nothing throws. Main thread
// only (the key generation installs a process-wide random source).

#include <expected>

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <orvane/collab/Export.h>
#include <orvane/core/Error.h>

namespace orvane::collab {

struct HostIdentity {
    QSslCertificate certificate; // null by default
    QSslKey privateKey;          // the certificate's EC private key; null by default
    QByteArray fingerprint;      // certificateFingerprint(certificate); empty by default

    bool isValid() const { return !certificate.isNull() && !privateKey.isNull(); }
};

// SHA-256 of the certificate's DER encoding as 64 lower-case hexadecimal characters;
// empty for a null certificate.
ORVANE_COLLAB_API QByteArray certificateFingerprint(const QSslCertificate& certificate);

// A fresh identity, valid from one day ago for ten calendar years, not written
// anywhere. Errors: "could not generate the host key", "could not sign the host
// certificate", "the TLS backend rejected the generated host identity".
ORVANE_COLLAB_API std::expected<HostIdentity, orvane::Error> createHostIdentity(const QString& commonName);

// The "collab" folder in the per-user application-data location (not created).
ORVANE_COLLAB_API QString defaultIdentityFolder();

// The identity stored in `folder` while it is usable, else a new one ("Orvane session
// host") written there. Errors: those of createHostIdentity, "cannot create {folder}",
// "cannot write {file}".
ORVANE_COLLAB_API std::expected<HostIdentity, orvane::Error> loadOrCreateHostIdentity(const QString& folder);

// The fingerprint in groups of four characters joined by spaces; with `groups` 1 or
// more, only that many groups followed by " …" when there are more.
ORVANE_COLLAB_API QString formatFingerprint(const QByteArray& fingerprint, int groups);

} // namespace orvane::collab
