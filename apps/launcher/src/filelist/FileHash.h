#pragma once

// The SHA-256 of a file's content, hashed in one streaming pass. Thread-safe.

#include <expected>
#include <span>

#include <QByteArray>
#include <QString>

#include <orvane/core/FunctionRef.h>

namespace orvane::launcher {

enum class FileHashFailure {
    CannotOpen, // the file could not be opened for reading
    CannotRead, // reading failed part-way
    Refused,    // the sink refused a chunk
};

// 64 lower-case hexadecimal digits. Never follows a link at the path itself.
std::expected<QByteArray, FileHashFailure> sha256OfFile(const QString& path);

// The same over what an open descriptor reads to its end; every chunk also goes to
// `sink`, which may refuse it and so end the read.
std::expected<QByteArray, FileHashFailure> sha256OfStream(int fd, FunctionRef<bool(std::span<const char>)> sink);

// Frees what OpenSSL keeps for the calling thread since its first digest (its error
// queue); the thread's next digest makes it anew. Called after hashing on the job
// system's workers, which live until the process ends and would still hold it then.
void releaseHashingThreadState();

} // namespace orvane::launcher
