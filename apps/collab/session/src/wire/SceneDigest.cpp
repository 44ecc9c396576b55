#include "wire/SceneDigest.h"

#include <string>

#include <QByteArray>
#include <QCryptographicHash>
#include <nlohmann/json.hpp>

namespace orvane::collab {

QString sceneDigest(const nlohmann::json& scene)
{
    // nlohmann::json keeps object members in a std::map, whose string keys compare
    // as unsigned bytes: the text is the same on every peer for equal documents.
    const std::string text = scene.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const QByteArray hash = QCryptographicHash::hash(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
                                                     QCryptographicHash::Sha1);
    return QString::fromLatin1(hash.toHex().left(20));
}

} // namespace orvane::collab
