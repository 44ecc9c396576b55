#include "assets/AssetSender.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <QSslSocket>
#include <QTcpSocket>

#include <orvane/core/Log.h>

#include "assets/AssetFiles.h"
#include "assets/AssetPath.h"
#include "wire/Frame.h"
#include "wire/FrameReader.h"
#include "wire/UnsentBytes.h"

namespace orvane::collab {
namespace {

// Frame length = kind byte + 18 header bytes + path + data; a path of more than
// 1,005 UTF-8 bytes leaves less than a full chunk of room.
qsizetype chunkDataFor(const QString& path)
{
    const qsizetype room = static_cast<qsizetype>(FrameReader::kMaxChunkFrameLength) - 1 - 18 - path.toUtf8().size();
    return std::min(static_cast<qsizetype>(kAssetChunkSize), room);
}

} // namespace

AssetSender::AssetSender(QTcpSocket& socket, QString root) : socket_(socket), root_(std::move(root))
{
    const auto goOn = [this] {
        try {
            pump();
        } catch (const std::exception& error) {
            log::error("Collab", "sending a file failed: {}", error.what());
        }
    };
    // A TLS socket reports its plain bytes written once they are encrypted, before the
    // encrypted bytes are counted anywhere: it goes on when those have left instead.
    if (auto* tls = qobject_cast<QSslSocket*>(&socket)) {
        written_ = QObject::connect(tls, &QSslSocket::encryptedBytesWritten, goOn);
    } else {
        written_ = QObject::connect(&socket, &QTcpSocket::bytesWritten, goOn);
    }
}

AssetSender::~AssetSender()
{
    QObject::disconnect(written_);
}

bool AssetSender::enqueue(const QString& path)
{
    if (!isSafeAssetPath(path)) {
        return false;
    }
    if (std::any_of(queue_.begin(), queue_.end(), [&](const Outgoing& entry) { return entry.path == path; })) {
        return true;
    }
    AssetSource source = openAssetForReading(root_, path);
    if (!source.file) {
        return false;
    }
    queue_.push_back(Outgoing{path, std::move(source.file), source.size, 0, chunkDataFor(path)});
    pump();
    return true;
}

void AssetSender::pump()
{
    while (!queue_.empty() && socket_.isWritable() && unsentBytes(socket_) < kAssetPauseThreshold) {
        Outgoing& entry = queue_.front();
        AssetChunk chunk;
        chunk.path = entry.path;
        chunk.offset = entry.offset;
        chunk.total = entry.total;
        // Not limited to the queued size: a file that grew is sent as it is now, and
        // the receiver refuses the part beyond the announced total.
        chunk.data = entry.file->read(entry.chunkData);
        if (entry.file->error() != QFileDevice::NoError) {
            log::warn("Collab", "cannot read {}: {}", entry.path.toStdString(),
                      entry.file->errorString().toStdString());
            queue_.pop_front();
            continue;
        }
        if (chunk.data.isEmpty() && chunk.offset < chunk.total) {
            chunk.total = chunk.offset; // the file shrank: complete it at its actual length
        }
        entry.offset += static_cast<std::uint64_t>(chunk.data.size());
        const bool last = entry.offset >= chunk.total;
        socket_.write(encodeChunk(chunk));
        if (last) {
            queue_.pop_front();
        }
    }
}

} // namespace orvane::collab
