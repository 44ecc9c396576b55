#pragma once

// One host identity for every session test of the process (making one costs a key
// generation, and the tests only need a certificate the client can pin), the TLS side
// of a test host that presents it, and the options of a host on 127.0.0.1 that uses
// it, on a port the system picks.

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslSocket>

#include <orvane/collab/CollabServer.h>
#include <orvane/collab/HostIdentity.h>

namespace orvane::collab::test {

inline const HostIdentity& sessionTestIdentity()
{
    static const HostIdentity identity = *createHostIdentity(QStringLiteral("Orvane session host"));
    return identity;
}

// Asks no certificate of the peers, as the session host does not.
inline QSslConfiguration sessionTestTlsConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(sessionTestIdentity().certificate);
    configuration.setPrivateKey(sessionTestIdentity().privateKey);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

// Session "Jam" of project "Platformer".
inline CollabServer::Options sessionTestHostOptions(const QString& password = {})
{
    CollabServer::Options options;
    options.port = 0;
    options.bindAddress = QHostAddress::LocalHost;
    options.password = password;
    options.sessionName = "Jam";
    options.projectName = "Platformer";
    options.certificate = sessionTestIdentity().certificate;
    options.privateKey = sessionTestIdentity().privateKey;
    options.fingerprint = sessionTestIdentity().fingerprint;
    return options;
}

} // namespace orvane::collab::test
