#include "installer/BoundedReply.h"

#include <memory>

#include <QNetworkReply>

namespace orvane::launcher {

void readBounded(QNetworkReply* reply, qint64 limit, QObject* context,
                 std::function<QString(const QNetworkReply&)> errorText, std::function<void(BoundedBody)> done)
{
    auto body = std::make_shared<QByteArray>();
    auto take = [reply, body, limit] { body->append(reply->read(limit - body->size())); };

    QObject::connect(reply, &QNetworkReply::readyRead, context, [reply, body, limit, take, context, done] {
        take();
        if (body->size() < limit) {
            return;
        }
        // Nothing after the limit is wanted: stop the transfer unreported.
        QObject::disconnect(reply, nullptr, context, nullptr);
        reply->abort();
        reply->deleteLater();
        done({*body, {}});
    });
    QObject::connect(reply, &QNetworkReply::finished, context,
                     [reply, body, take, errorText = std::move(errorText), done] {
                         reply->deleteLater();
                         if (reply->error() != QNetworkReply::NoError) {
                             done({{}, errorText(*reply)});
                             return;
                         }
                         take();
                         done({*body, {}});
                     });
}

} // namespace orvane::launcher
