#pragma once

// The SHA-256 of a file's content, hashed in one streaming pass. Thread-safe.

#include <expected>

#include <QByteArray>
#include <QString>

namespace orvane::launcher {

enum class FileHashFailure {
    CannotOpen, // the file could not be opened for reading
    CannotRead, // reading failed part-way
};

// 64 lower-case hexadecimal digits. Never follows a link at the path itself.
std::expected<QByteArray, FileHashFailure> sha256OfFile(const QString& path);

} // namespace orvane::launcher
