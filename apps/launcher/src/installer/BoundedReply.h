#pragma once

// Reads a reply's body as it arrives and keeps at most a limit of it: once that
// many bytes are held the transfer is stopped, so a body of any size costs at most
// the limit in memory. Used for the feed and its signature.

#include <functional>

#include <QByteArray>
#include <QString>

class QNetworkReply;
class QObject;

namespace orvane::launcher {

struct BoundedBody {
    QByteArray bytes; // at most the limit; exactly the limit when the body was as long or longer
    QString error;    // the transfer's failure; empty on success
};

// Calls done exactly once, on context's thread, unless context goes away first. The
// reply is scheduled for deletion. errorText turns a failed reply into its text.
void readBounded(QNetworkReply* reply, qint64 limit, QObject* context,
                 std::function<QString(const QNetworkReply&)> errorText, std::function<void(BoundedBody)> done);

} // namespace orvane::launcher
