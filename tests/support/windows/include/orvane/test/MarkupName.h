#pragma once

// A name that is markup asking for a picture, for tests that a window shows names as
// they were typed: a bold tag, an ampersand entity, then an <img> tag. Shown as
// rich text, it makes Qt open the picture, a FIFO of this object's, and wait there
// for a writer. It is one valid file name (the slashes of the picture's path are
// character references, which HTML decodes inside an attribute) of under 60
// characters whatever the temporary folder is, since it names the FIFO through a
// descriptor this object holds (/proc/self/fd/N).
//
// opened() tells whether anything opened the FIFO since the object was made. A
// thread of the object's own frees every such reader as soon as it waits there (it
// opens the FIFO for writing and closes it, so the reader sees the end of the data),
// so the test of code that shows the name as markup fails instead of hanging.

#include <atomic>
#include <thread>

#include <QString>

#include <orvane/test/TempDir.h>

namespace orvane::test {

class MarkupName {
public:
    MarkupName();
    ~MarkupName();
    MarkupName(const MarkupName&) = delete;
    MarkupName& operator=(const MarkupName&) = delete;

    const QString& text() const { return text_; }
    bool opened() const { return opened_; }

private:
    TempDir folder_;
    int descriptor_ = -1;
    QString text_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> opened_{false};
    std::thread freer_;
};

} // namespace orvane::test
