/*
 * Serves canned HTTP answers on the loopback interface from inside the test process. The public
 * methods fill a table of routes keyed by request target; each connection gathers bytes until the
 * request head is complete, records the request, then answers from that table. Everything runs in
 * Qt signal handlers, so the thread that made the server must run its event loop for a client to
 * get an answer. Requests for unknown targets are recorded as well and get a 404.
 */
#include <orvane/test/TestHttpServer.h>

#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace orvane::test {

// A field of TestHttpServer::Impl, which has linkage: outside the anonymous namespace.
struct TestHttpRoute {
    int status = 200;
    QByteArray body;
    qint64 contentLength = -1; // -1: the body's size
    qint64 sent = -1;          // -1: the whole body, then close; else stall after these bytes
    QUrl location;
};

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

} // namespace

// The signal handlers keep raw pointers to this object, so it must stay at one address while the
// server lives.
struct TestHttpServer::Impl {
    QTcpServer server;
    QHash<QString, TestHttpRoute> routes;
    std::vector<Request> requests;
    // Sockets delete themselves after disconnecting; QPointer then turns null, and the entry stays
    // in the list.
    std::vector<QPointer<QTcpSocket>> sockets;

    void accept(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);
};

// The first header with that name wins, in any letter case; an absent one gives an empty array.
QByteArray TestHttpServer::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

TestHttpServer::TestHttpServer() : impl_(std::make_unique<Impl>())
{
    // Port 0 lets the system pick a free port, which url() reads back.
    impl_->server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&impl_->server, &QTcpServer::newConnection, [impl = impl_.get()] {
        // One signal can stand for several waiting connections, so the queue is drained.
        while (QTcpSocket* socket = impl->server.nextPendingConnection()) {
            impl->accept(socket);
        }
    });
}

TestHttpServer::~TestHttpServer()
{
    // Stalled connections are still open at this point; abort() closes them without waiting for
    // unsent data.
    for (const QPointer<QTcpSocket>& socket : impl_->sockets) {
        if (socket) {
            socket->abort();
        }
    }
}

void TestHttpServer::Impl::accept(QTcpSocket* socket)
{
    sockets.emplace_back(socket);
    // Shared with the handler so that a request arriving in several pieces adds up across
    // readyRead signals; each connection has its own buffer.
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending] {
        pending->append(socket->readAll());
        const qsizetype end = pending->indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        Request request;
        const QList<QByteArray> lines = pending->first(end).split('\n');
        request.line = lines.front().trimmed();
        const QList<QByteArray> parts = request.line.split(' ');
        // value() gives an empty array for a missing part, so a malformed request line is still
        // recorded.
        request.method = parts.value(0);
        request.target = parts.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0) {
                request.headers.emplace_back(lines[i].first(colon).trimmed(), lines[i].sliced(colon + 1).trimmed());
            }
        }
        pending->clear();
        // Recorded before the answer goes out, so a client that has its reply finds the request
        // already listed.
        requests.push_back(request);
        answer(socket, request);
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void TestHttpServer::Impl::answer(QTcpSocket* socket, const Request& request)
{
    // The whole target must match, including any query string.
    const auto found = routes.constFind(QString::fromUtf8(request.target));
    TestHttpRoute route = found != routes.constEnd() ? *found : TestHttpRoute{404, "not found"};
    if (route.sent == 0 && route.body.isEmpty()) {
        return; // silent
    }
    // The announced length may differ from the body: 5 bytes announced as 10 make the client see
    // the connection close halfway.
    const qint64 length = route.contentLength >= 0 ? route.contentLength : route.body.size();

    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reason(route.status) + "\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += "Content-Type: application/octet-stream\r\n";
    if (route.location.isValid()) {
        head += "Location: " + route.location.toEncoded() + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (route.sent >= 0) {
        // A 10-byte body stalled at 4 announces 10 and sends 4. The minimum keeps first() within
        // the body.
        socket->write(route.body.first(std::min<qint64>(route.sent, route.body.size())));
        return; // stalled: stays open without a further byte
    }
    socket->write(route.body);
    socket->disconnectFromHost(); // after the written bytes have gone out
}

QUrl TestHttpServer::url(const QString& target) const
{
    // The target follows the port directly, so it has to begin with a slash.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(impl_->server.serverPort()).arg(target));
}

// Replaces any earlier route for the same target, as the other route setters do.
void TestHttpServer::serve(const QString& target, QByteArray body)
{
    impl_->routes.insert(target, TestHttpRoute{200, std::move(body)});
}

void TestHttpServer::serveWithLength(const QString& target, QByteArray body, qint64 contentLength)
{
    impl_->routes.insert(target, TestHttpRoute{200, std::move(body), contentLength});
}

void TestHttpServer::stall(const QString& target, QByteArray body, qint64 sent)
{
    impl_->routes.insert(target, TestHttpRoute{200, std::move(body), -1, sent});
}

void TestHttpServer::redirect(const QString& target, const QUrl& location, int status)
{
    // With an empty body and `sent` at -1, the client gets a zero-length answer and then the
    // close.
    impl_->routes.insert(target, TestHttpRoute{status, {}, -1, -1, location});
}

std::vector<TestHttpServer::Request> TestHttpServer::requests() const
{
    return impl_->requests;
}

QStringList TestHttpServer::requestedTargets() const
{
    QStringList targets;
    for (const Request& request : impl_->requests) {
        targets.append(QString::fromUtf8(request.target));
    }
    return targets;
}

} // namespace orvane::test
