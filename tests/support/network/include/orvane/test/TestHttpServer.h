#pragma once

// A small HTTP/1.1 server for tests of code that downloads (the launcher, the hub): listens on 127.0.0.1 at a port
// the system picks, answers GET requests from bodies held in memory, one request per
// connection ("Connection: close"), and records every request it receives. A path
// can also answer with a body shorter or longer than its Content-Length, stall
// after part of its body, or redirect. Unknown paths get a 404. Runs on the thread
// that made it; its replies go out while that thread's event loop runs.

#include <memory>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace orvane::test {

class TestHttpServer {
public:
    struct Request {
        QByteArray line; // "GET /path HTTP/1.1"
        QByteArray method;
        QByteArray target; // path and query as sent
        std::vector<std::pair<QByteArray, QByteArray>> headers;

        // The first header of this name (case-insensitive); empty when absent.
        QByteArray header(const QByteArray& name) const;
    };

    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // The address of a target ("/feed", "/a?b=c") on this server.
    QUrl url(const QString& target) const;

    // 200 with the body.
    void serve(const QString& target, QByteArray body);
    // 200 with a Content-Length other than the body's size: the body then ends
    // early (the connection closes) or runs past it.
    void serveWithLength(const QString& target, QByteArray body, qint64 contentLength);
    // No answer at all; or, given a body, 200 with the body's Content-Length and
    // then only its first `sent` bytes. Either way the connection stays open and
    // silent until the server goes away.
    void stall(const QString& target, QByteArray body = {}, qint64 sent = 0);
    // A redirect to the address, with this status.
    void redirect(const QString& target, const QUrl& location, int status = 302);

    // Every request so far, in the order they arrived.
    std::vector<Request> requests() const;
    // The targets of the requests so far, in order.
    QStringList requestedTargets() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace orvane::test
