#pragma once

// A session host on a thread of its own, for tests that hold the client's thread
// busy: it goes on answering whatever that thread does. It takes one connection on
// 127.0.0.1, makes the TLS handshake with the test identity, answers "hello" with a
// welcome into session "Jam", and keeps the connection until the client closes it.
// Every wait on the host's thread gives up after 5 s, so a failed test ends.

#include <atomic>

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <nlohmann/json.hpp>

#include <orvane/collab/Address.h>

#include "session/client/LoopbackHostThread.h"
#include "session/session/SessionTestIdentity.h"
#include "wire/Frame.h"
#include "wire/FrameReader.h"

namespace orvane::collab::test {

class ThreadedHost {
public:
    Address address() const { return {QStringLiteral("127.0.0.1"), host_.port(), identity_.fingerprint}; }

private:
    // Keeps the accepted connection's descriptor for a TLS socket of its own.
    class Listener : public QTcpServer {
    public:
        qintptr accepted = -1;

    protected:
        void incomingConnection(qintptr descriptor) override { accepted = descriptor; }
    };

    static void serve(Listener& listener)
    {
        constexpr int kWaitMs = 5'000;
        if (!listener.waitForNewConnection(kWaitMs) || listener.accepted < 0) {
            return;
        }
        QSslSocket socket;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(sessionTestIdentity().certificate);
        configuration.setPrivateKey(sessionTestIdentity().privateKey);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket.setSslConfiguration(configuration);
        if (!socket.setSocketDescriptor(listener.accepted)) {
            return;
        }
        socket.startServerEncryption();
        if (!socket.waitForEncrypted(kWaitMs)) {
            return;
        }
        FrameReader reader;
        bool hello = false;
        // The hello may have come with the end of the handshake, read already.
        do {
            reader.append(socket.readAll());
            while (auto frame = reader.next()) {
                hello = hello || (frame->kind == 0 && frame->message["t"] == "hello");
            }
        } while (!hello && socket.waitForReadyRead(kWaitMs));
        if (!hello) {
            return;
        }
        socket.write(encodeMessage({{"t", "welcome"},
                                    {"v", 1},
                                    {"id", 1},
                                    {"udpKey", ""},
                                    {"session", "Jam"},
                                    {"project", "Platformer"},
                                    {"udp", false},
                                    {"users", {{{"id", 1}, {"name", "Ann"}, {"color", "#f2a03d"}}}},
                                    {"seq", 0},
                                    {"scene", {{"name", "Main"}}}}));
        socket.waitForBytesWritten(kWaitMs);
        while (socket.waitForReadyRead(kWaitMs)) {
            socket.readAll();
        }
    }

    // Made once, on the test's thread, before the host's thread starts.
    const HostIdentity& identity_ = sessionTestIdentity();
    LoopbackHostThread<Listener> host_{[](Listener& listener, const std::atomic<bool>&) { serve(listener); }};
};

} // namespace orvane::collab::test
