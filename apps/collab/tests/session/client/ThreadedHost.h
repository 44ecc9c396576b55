#pragma once

// A session host on a thread of its own, for tests that hold the client's thread
// busy: it goes on answering whatever that thread does. It takes one connection on
// 127.0.0.1, makes the TLS handshake with the test identity, answers "hello" with a
// welcome into session "Jam", then sends what the test hands it (send, from any
// thread) and keeps the connection until the client closes it or the host goes.
// Every wait for the client gives up after 5 s, so a failed test ends.

#include <atomic>
#include <mutex>
#include <utility>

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

    // Sent once the client is welcomed, in order.
    void send(const nlohmann::json& message)
    {
        const std::lock_guard lock(outgoing_.mutex);
        outgoing_.bytes += encodeMessage(message);
    }

private:
    struct Outgoing {
        std::mutex mutex;
        QByteArray bytes;

        QByteArray take()
        {
            const std::lock_guard lock(mutex);
            return std::exchange(bytes, QByteArray());
        }
    };

    // Keeps the accepted connection's descriptor for a TLS socket of its own.
    class Listener : public QTcpServer {
    public:
        qintptr accepted = -1;

    protected:
        void incomingConnection(qintptr descriptor) override { accepted = descriptor; }
    };

    static void serve(Listener& listener, Outgoing& outgoing, const std::atomic<bool>& stopping)
    {
        constexpr int kWaitMs = 5'000;
        if (!listener.waitForNewConnection(kWaitMs) || listener.accepted < 0) {
            return;
        }
        QSslSocket socket;
        socket.setSslConfiguration(sessionTestTlsConfiguration());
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
        while (!stopping && socket.state() == QAbstractSocket::ConnectedState) {
            if (const QByteArray bytes = outgoing.take(); !bytes.isEmpty()) {
                socket.write(bytes);
                socket.waitForBytesWritten(kWaitMs);
            }
            if (socket.waitForReadyRead(10)) {
                socket.readAll();
            }
        }
    }

    // Made once, on the test's thread, before the host's thread starts.
    const HostIdentity& identity_ = sessionTestIdentity();
    Outgoing outgoing_;
    LoopbackHostThread<Listener> host_{[&outgoing = outgoing_](Listener& listener, const std::atomic<bool>& stopping) {
        serve(listener, outgoing, stopping);
    }};
};

} // namespace orvane::collab::test
