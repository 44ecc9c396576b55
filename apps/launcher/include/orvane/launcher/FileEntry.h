#pragma once

// One file or symbolic link of an editor installation, as file lists describe it:
// where it lies below the installation folder, how large it is, its SHA-256 and its
// permission bits, or, for a link, its target. A plain value.

#include <cstdint>

#include <QByteArray>
#include <QString>

namespace orvane::launcher {

// Permission bits of an ordinary file (octal 644) and of an executable (octal 755).
inline constexpr int kFileMode = 0644;
inline constexpr int kExecutableMode = 0755;

struct FileEntry {
    QString path;           // relative to the list's folder, "/"-separated
    std::uint64_t size = 0; // 0 for a link
    QByteArray sha256;      // 64 lower-case hexadecimal digits; empty for a link
    int mode = kFileMode;   // nine permission bits
    QString link;           // a link's target, relative to the link's folder; non-empty marks a link

    bool isLink() const { return !link.isEmpty(); }

    friend bool operator==(const FileEntry&, const FileEntry&) = default;
};

} // namespace orvane::launcher
