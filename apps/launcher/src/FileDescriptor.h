#pragma once

// An open POSIX file descriptor, closed when the object goes away. For the reads
// and writes that must not follow a link or block on a FIFO, which Qt's file
// classes cannot promise.

#include <unistd.h>

namespace orvane::launcher {

struct FileDescriptor {
    explicit FileDescriptor(int value) : fd(value) {}
    ~FileDescriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int fd;
};

} // namespace orvane::launcher
