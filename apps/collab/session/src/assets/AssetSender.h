#pragma once

// Streams asset files to one peer as chunk frames on its connection, one file after
// another in request order, without flooding the connection: it reads at most one
// chunk at a time and stops while 512 KiB or more wait unsent (unsentBytes: on a TLS
// socket the encrypted bytes count too, as the host's limit on a slow reader counts
// them), so JSON messages written meanwhile still get through and memory stays
// bounded whatever the file's size. It goes on by itself whenever the socket reports
// bytes gone out (on a TLS socket, encrypted ones); enqueue() pumps too. A failure to
// read on is logged, never thrown from the socket's signal.
//
// Only paths that pass isSafeAssetPath and name a regular file of at most 1 GiB below
// the project folder, reached without a symbolic link from "Content" down, are sent;
// enqueue() returns false for anything else (the owner then answers "assetMissing").
// A file that shrank after it was queued ends with a chunk whose total equals its
// offset, so the receiver completes it at its actual length; a file that grew is read
// past its queued size, which the receiver refuses. Chunks of very long paths carry
// less data, so no frame exceeds the largest chunk frame a reader accepts.
//
// Destroying the sender drops the queue and closes its files. Not thread-safe; one
// sender belongs to one connection on the main thread.

#include <cstdint>
#include <deque>
#include <memory>

#include <QFile>
#include <QMetaObject>
#include <QString>

#include <orvane/collab/Export.h>

class QTcpSocket;

namespace orvane::collab {

class ORVANE_COLLAB_API AssetSender {
public:
    struct Outgoing {
        QString path;               // project-relative
        std::unique_ptr<QFile> file;
        std::uint64_t total = 0;    // the size when queued
        std::uint64_t offset = 0;   // bytes read and sent so far
        qsizetype chunkData = 0;    // data per chunk, less than 256 KiB for long paths
    };

    AssetSender(QTcpSocket& socket, QString root);
    ~AssetSender();
    AssetSender(const AssetSender&) = delete;
    AssetSender& operator=(const AssetSender&) = delete;

    // Queues the file and pumps; true when it is queued (now or already), false when
    // it cannot be sent.
    bool enqueue(const QString& path);

    // Writes chunks while fewer than 512 KiB wait unsent.
    void pump();

private:
    QTcpSocket& socket_;
    QString root_;
    std::deque<Outgoing> queue_;
    QMetaObject::Connection written_;
};

} // namespace orvane::collab
