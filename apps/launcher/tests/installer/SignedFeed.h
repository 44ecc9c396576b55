#pragma once

// Release feeds for the installer's tests; test::FeedSigner signs them.

#include <QByteArray>
#include <QString>

#include <orvane/test/FeedSigner.h>

namespace orvane::launcher {

// A feed with two releases, oldest first: 1.0.0 and 1.2.0, each with a linux-x64
// package at a feed-relative address.
inline QByteArray twoReleaseFeed()
{
    const QByteArray sha = QByteArray(64, 'a');
    return R"({"format":"orvane.releases","version":1,"releases":[
  {"version":"1.0.0","packages":{"linux-x64":{"url":"packages/1.0.0.zip","size":10,"sha256":")" +
           sha + R"("}}},
  {"version":"1.2.0","channel":"beta","packages":{"linux-x64":{"url":"packages/1.2.0.zip","size":12,"sha256":")" +
           sha + R"("}}}]})";
}

// The same document padded with trailing blanks to exactly `size` bytes.
inline QByteArray paddedFeed(qsizetype size)
{
    QByteArray feed = twoReleaseFeed();
    feed.append(QByteArray(size - feed.size(), ' '));
    return feed;
}

} // namespace orvane::launcher
