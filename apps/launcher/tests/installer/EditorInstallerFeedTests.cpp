// Fetching the release feed over HTTP and from files: signatures, size limits,
// addresses, failures and the transfer timeout.

#include <orvane/launcher/EditorInstaller.h>

#include <chrono>
#include <optional>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/TimerBounds.h>

#include <orvane/test/QStringPrinter.h>
#include "TestApplication.h"
#include "installer/EditorInstallerProbe.h"
#include "installer/EventLoopWait.h"
#include "installer/SignedFeed.h"
#include <orvane/test/TestHttpServer.h>

namespace orvane::launcher {
namespace {

using namespace std::chrono_literals;

// Runs the installer's feed download end to end against a local HTTP server or files on disk and
// compares what it reports, logs and requests. Most checks go through fetch, which connects to
// both outcome signals, starts the download and turns the event loop until a report arrives. The
// signing key has to be set before fetching, because an installer without one refuses the feed.
// GoogleTest builds a new fixture for each test, so server, signer and installer carry state only
// from one fetch to the next within a test. The server's list of requested targets shows how far a
// fetch went, for example whether it asked for the signature.
const QString kInvalidSignature =
    QStringLiteral("The release list's signature is invalid - it was not published by Orvane's release key.");

// When the limit passes without a report, all three fields keep their defaults: no manifest, an
// empty error and zero reports.
struct FeedResult {
    std::optional<ReleaseManifest> manifest;
    QString error;
    // Both signals count here, so a success followed by a failure shows as 2.
    int reports = 0;
};

// Fetches the feed and runs the event loop until it is reported, then a little
// longer so that a second report would be seen too.
FeedResult fetch(EditorInstaller& installer, const QUrl& url, std::chrono::milliseconds limit = 10s)
{
    FeedResult result;
    QEventLoop loop;
    // The loop is the context object of both connections, so they end when it is destroyed on
    // return. Without that, a later fetch on the same installer would call lambdas whose captured
    // result is gone.
    QObject::connect(&installer, &EditorInstaller::manifestReady, &loop, [&](const ReleaseManifest& manifest) {
        result.manifest = manifest;
        ++result.reports;
        loop.quit();
    });
    QObject::connect(&installer, &EditorInstaller::manifestFailed, &loop, [&](const QString& error) {
        result.error = error;
        ++result.reports;
        loop.quit();
    });
    // The timer belongs to the loop as well, so a limit that has not yet passed is dropped on
    // return and cannot disturb the next fetch.
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    installer.fetchManifest(url);
    // A refused address is reported inside fetchManifest, before the loop runs. Calling quit on a
    // loop that is not running has no lasting effect, so exec would then wait for the whole limit.
    if (result.reports == 0) {
        loop.exec();
    }
    QTimer::singleShot(50ms, &loop, &QEventLoop::quit);
    loop.exec();
    return result;
}

QStringList versionsOf(const ReleaseManifest& manifest)
{
    QStringList versions;
    // Keeps the manifest's own order, so callers can check the sorting as well as the content.
    for (const ReleaseInfo& release : manifest.releases) {
        versions.append(release.version);
    }
    return versions;
}

class EditorInstallerFeed : public ::testing::Test {
protected:
    // Serves the feed at /editor/orvane.releases and its signature beside it.
    QUrl publish(const QByteArray& feed, const QByteArray& signature)
    {
        // The signature's address is the feed's with ".sig" appended. Each call reuses the same
        // two addresses, so a published feed has to be fetched before the next one is published.
        server.serve(QStringLiteral("/editor/orvane.releases"), feed);
        server.serve(QStringLiteral("/editor/orvane.releases.sig"), signature);
        return server.url(QStringLiteral("/editor/orvane.releases"));
    }

    // Members are built in this order and destroyed in reverse: the application exists before the
    // server and the installer, and the installer goes before the server it talks to.
    QCoreApplication& application = testApplication();
    test::FeedSigner signer;
    test::TestHttpServer server;
    EditorInstaller installer{QStringLiteral("/nonexistent")};
};

TEST_F(EditorInstallerFeed, AcceptsASignedFeedNewestFirst)
{
    test::LogCapture log;
    const QByteArray feed = twoReleaseFeed();
    const QUrl url = publish(feed, signer.sign(feed).toHex() + "\n");
    installer.setPublicKey(signer.publicKey());

    const FeedResult result = fetch(installer, url);
    ASSERT_TRUE(result.manifest) << result.error.toStdString();
    EXPECT_EQ(result.reports, 1);
    EXPECT_EQ(versionsOf(*result.manifest), (QStringList{"1.2.0", "1.0.0"}));
    // The same feed gives a file address in ReadsAFileFeedLikeAWebOne, so package addresses are
    // resolved against the feed's own: beside /editor/orvane.releases, the package becomes
    // /editor/packages/1.2.0.zip.
    EXPECT_EQ(result.manifest->releases[0].packages[0].url, server.url(QStringLiteral("/editor/packages/1.2.0.zip")));
    EXPECT_EQ(log.texts(LogLevel::Info, "Launcher"), std::vector<std::string>{"release feed: 2 releases"});

    // The order matters: the feed is downloaded first and its signature second, with no further
    // request.
    EXPECT_EQ(server.requestedTargets(), (QStringList{"/editor/orvane.releases", "/editor/orvane.releases.sig"}));
    for (const test::TestHttpServer::Request& request : server.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.header("User-Agent"), "OrvaneHub/0.1.0-beta.3");
    }
}

TEST_F(EditorInstallerFeed, ReadsTheSignatureAsRawBytesHexadecimalOrBase64)
{
    const QByteArray feed = twoReleaseFeed();
    const QByteArray signature = signer.sign(feed);
    // A new signer has a different key, so this signature is well formed and covers the right
    // bytes but must not match the key set below.
    const QByteArray otherKeys = test::FeedSigner().sign(feed);
    struct Case {
        const char* name;
        QByteArray body;
        bool accepted;
    };
    // Malformed signatures and those of another key must end in the same error text. The accepted
    // encodings come first, so the later refusals also show that an earlier success does not carry
    // over.
    const Case cases[] = {
        {"raw", signature, true},
        {"hexadecimal", signature.toHex(), true},
        {"upper-case hexadecimal", signature.toHex().toUpper(), true},
        {"Base64 with a newline", signature.toBase64() + "\n", true},
        {"garbage", "this is not a signature", false},
        {"63 raw bytes", signature.first(63), false},
        {"empty", "", false},
        {"another key's signature", otherKeys, false},
        {"hexadecimal of another key's signature", otherKeys.toHex(), false},
    };
    installer.setPublicKey(signer.publicKey());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so the exact comparison below sees only this fetch's log
        // line.
        test::LogCapture log;
        const FeedResult result = fetch(installer, publish(feed, c.body));
        EXPECT_EQ(result.reports, 1);
        if (c.accepted) {
            EXPECT_TRUE(result.manifest) << result.error.toStdString();
        } else {
            EXPECT_FALSE(result.manifest);
            EXPECT_EQ(result.error, kInvalidSignature);
            EXPECT_EQ(log.texts(LogLevel::Error, "Launcher"),
                      std::vector<std::string>{"release feed " +
                                               server.url("/editor/orvane.releases").toString().toStdString() +
                                               " has an invalid signature"});
        }
    }
}

TEST_F(EditorInstallerFeed, RefusesAFeedWhoseSignatureCannotBeDownloaded)
{
    const QByteArray feed = twoReleaseFeed();
    // Only the feed is served. The request for /orvane.releases.sig fails, and the reason for that
    // failure appears in the parentheses of the error.
    server.serve(QStringLiteral("/orvane.releases"), feed);
    installer.setPublicKey(signer.publicKey());

    const FeedResult result = fetch(installer, server.url(QStringLiteral("/orvane.releases")));
    EXPECT_FALSE(result.manifest);
    EXPECT_TRUE(result.error.startsWith(QStringLiteral("The release list is not signed (")))
        << result.error.toStdString();
    EXPECT_TRUE(result.error.contains(QStringLiteral("Not Found"))) << result.error.toStdString();
}

TEST_F(EditorInstallerFeed, LimitsTheFeedToFourMebibytesAsItArrives)
{
    installer.setPublicKey(signer.publicKey());
    // 4194304 is 4 * 1024 * 1024, exactly the limit, and is still accepted; one byte more is
    // refused.
    const QByteArray largest = paddedFeed(4194304);
    const FeedResult accepted = fetch(installer, publish(largest, signer.sign(largest)));
    EXPECT_TRUE(accepted.manifest) << accepted.error.toStdString();

    // Correctly signed too, so its size is the only reason to refuse it.
    const QByteArray tooLarge = paddedFeed(4194305);
    const FeedResult refused = fetch(installer, publish(tooLarge, signer.sign(tooLarge)));
    EXPECT_EQ(refused.error, QStringLiteral("The release list is unreasonably large."));

    // A body that would go on for long is refused once one byte past the limit has
    // arrived, not when it ends.
    const QByteArray endless = paddedFeed(8 << 20);
    // The body is 8388608 bytes long, but the server stops after 4194305, one past the limit. An
    // installer that waited for the end would still be waiting when fetch gives up after 10 s, and
    // the error would be empty.
    server.stall(QStringLiteral("/endless"), endless, 4194305);
    QElapsedTimer clock;
    clock.start();
    const FeedResult stopped = fetch(installer, server.url(QStringLiteral("/endless")));
    EXPECT_EQ(stopped.error, QStringLiteral("The release list is unreasonably large."));
    EXPECT_LT(clock.elapsed(), 20000);

    EXPECT_EQ(server.requestedTargets().filter(QStringLiteral(".sig")).size(), 1); // only the accepted feed's
}

TEST_F(EditorInstallerFeed, RefusesAddressesThatAreNotHttpOrFilesAtOnce)
{
    // The first address keeps the live server's host and port and changes only the scheme, so the
    // request count at the end is a meaningful check. The others have an unsupported scheme, no
    // scheme, or no content.
    const QString addresses[] = {
        server.url(QStringLiteral("/orvane.releases"))
            .toString()
            .replace(QStringLiteral("http:"), QStringLiteral("ftp:")),
        QStringLiteral("mailto:releases@example.com"),
        QStringLiteral("orvane.releases"),
        QString(),
    };
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.toStdString());
        FeedResult result;
        // Connected by hand because fetch runs an event loop and would hide whether the report
        // came during the call. The connection must be cut before the next round, since its lambda
        // refers to this round's result.
        const auto connection =
            QObject::connect(&installer, &EditorInstaller::manifestFailed, &installer, [&](const QString& error) {
                result.error = error;
                ++result.reports;
            });
        installer.fetchManifest(QUrl(address));
        EXPECT_EQ(result.reports, 1); // before any event loop runs
        EXPECT_EQ(result.error, QStringLiteral("The release feed address '%1' is not a valid http(s) or file URL.")
                                    .arg(QUrl(address).toString()));
        QObject::disconnect(connection);
    }
    // Gives a request that was wrongly queued time to reach the server before the count is
    // checked.
    QEventLoop loop;
    QTimer::singleShot(100ms, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(EditorInstallerFeed, ReadsAFileFeedLikeAWebOne)
{
    test::TempDir folder;
    const QByteArray feed = twoReleaseFeed();
    test::writeFileBytes(folder / "orvane.releases", feed.toStdString());
    // The signature lies beside the feed under the same ".sig" rule as on the web, here in Base64.
    test::writeFileBytes(folder / "orvane.releases.sig", signer.sign(feed).toBase64().toStdString());
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString((folder / "orvane.releases").string()));
    installer.setPublicKey(signer.publicKey());

    const FeedResult result = fetch(installer, url);
    ASSERT_TRUE(result.manifest) << result.error.toStdString();
    EXPECT_EQ(versionsOf(*result.manifest), (QStringList{"1.2.0", "1.0.0"}));
    // Index 1 is the older release, 1.0.0; its package address resolves to the feed's folder on
    // disk.
    EXPECT_EQ(result.manifest->releases[1].packages[0].url,
              QUrl::fromLocalFile(QString::fromStdString((folder / "packages" / "1.0.0.zip").string())));

    const FeedResult missing =
        fetch(installer, QUrl::fromLocalFile(QString::fromStdString((folder / "absent").string())));
    EXPECT_TRUE(missing.error.startsWith(QStringLiteral("Cannot download the release list: ")))
        << missing.error.toStdString();
}

TEST_F(EditorInstallerFeed, ReportsDownloadAndParseFailures)
{
    installer.setPublicKey(signer.publicKey());
    // The announced length is 100 bytes more than the body, so this must fail as a download
    // although the whole feed text arrives. No signature is served for it, so going on to the next
    // step would give a different error.
    server.serveWithLength(QStringLiteral("/short"), twoReleaseFeed(), twoReleaseFeed().size() + 100);
    struct Case {
        const char* name;
        QUrl url;
        QString error; // exact, or the beginning when it ends in ": "
    };
    const QByteArray notAFeed = R"({"format":"something else"})";
    const QByteArray notJson = "releases: none";
    // Building the table already publishes the "not a feed" body. It carries a valid signature, so
    // the error has to come from reading the content.
    const Case cases[] = {
        {"missing feed", server.url(QStringLiteral("/absent")), QStringLiteral("Cannot download the release list: ")},
        {"body shorter than announced", server.url(QStringLiteral("/short")),
         QStringLiteral("Cannot download the release list: ")},
        {"not a feed", publish(notAFeed, signer.sign(notAFeed)), QStringLiteral("not a Orvane release feed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FeedResult result = fetch(installer, c.url);
        EXPECT_FALSE(result.manifest);
        if (c.error.endsWith(QStringLiteral(": "))) {
            EXPECT_TRUE(result.error.startsWith(c.error)) << result.error.toStdString();
            // Some reason must follow the prefix; the prefix alone is not enough.
            EXPECT_GT(result.error.size(), c.error.size());
        } else {
            EXPECT_EQ(result.error, c.error);
        }
    }
    // Kept out of the table because publish would replace the "not a feed" body at the same
    // address before it was fetched.
    const FeedResult unparsable = fetch(installer, publish(notJson, signer.sign(notJson)));
    EXPECT_EQ(unparsable.error, QStringLiteral("the release feed is not valid JSON"));
}

TEST_F(EditorInstallerFeed, RefusesEveryFeedWithoutAKeyUnlessTheBuildAllowsUnsignedFeeds)
{
    const QByteArray feed = twoReleaseFeed();
    const QUrl url = publish(feed, signer.sign(feed));

    const FeedResult refused = fetch(installer, url);
    EXPECT_EQ(refused.error, QStringLiteral("The release list cannot be checked: this build has no release key."));
    // The feed itself is downloaded before the missing key is reported, but its signature is never
    // asked for.
    EXPECT_EQ(server.requestedTargets(), QStringList{"/editor/orvane.releases"});

    EditorInstallerProbe(installer).acceptUnsignedFeeds();
    const FeedResult accepted = fetch(installer, url);
    ASSERT_TRUE(accepted.manifest) << accepted.error.toStdString();
    // The list covers both fetches: one feed request each, and no signature request even when the
    // feed is accepted.
    EXPECT_EQ(server.requestedTargets(), (QStringList{"/editor/orvane.releases", "/editor/orvane.releases"}));
}

TEST_F(EditorInstallerFeed, FollowsRedirectsAndChecksTheSignatureOfTheAddressAsked)
{
    const QByteArray feed = twoReleaseFeed();
    server.redirect(QStringLiteral("/latest"), server.url(QStringLiteral("/2024/orvane.releases")));
    server.serve(QStringLiteral("/2024/orvane.releases"), feed);
    // The signature is served only beside the address asked for, not beside the redirect's target,
    // so deriving its address from the final location would fail.
    server.serve(QStringLiteral("/latest.sig"), signer.sign(feed));
    installer.setPublicKey(signer.publicKey());

    const FeedResult result = fetch(installer, server.url(QStringLiteral("/latest")));
    ASSERT_TRUE(result.manifest) << result.error.toStdString();
    EXPECT_EQ(server.requestedTargets(), (QStringList{"/latest", "/2024/orvane.releases", "/latest.sig"}));
}

TEST_F(EditorInstallerFeed, FailsAStalledTransferAfterTheTimeout)
{
    EditorInstallerProbe(installer).setTransferTimeout(300ms);
    installer.setPublicKey(signer.publicKey());
    // Ten bytes arrive and then nothing, so the timeout also has to catch a transfer that had
    // already started.
    server.stall(QStringLiteral("/stalled"), twoReleaseFeed(), 10);
    const FeedResult feed = fetch(installer, server.url(QStringLiteral("/stalled")));
    EXPECT_EQ(feed.error, QStringLiteral("Cannot download the release list: no data arrived for 0.3 s"));

    // Here the feed arrives whole and only the signature stalls. The same timeout applies, but the
    // result is reported as a list that is not signed.
    server.serve(QStringLiteral("/signed-late"), twoReleaseFeed());
    server.stall(QStringLiteral("/signed-late.sig"));
    const FeedResult signature = fetch(installer, server.url(QStringLiteral("/signed-late")));
    EXPECT_EQ(signature.error, QStringLiteral("The release list is not signed (no data arrived for 0.3 s)."));
}

TEST_F(EditorInstallerFeed, FailsAStalledTransferAfterThirtySecondsByDefault)
{
    server.stall(QStringLiteral("/stalled"));
    QElapsedTimer clock;
    clock.start();
    // The usual limit of 10 s would end the wait before the installer's 30 s have passed.
    const FeedResult result = fetch(installer, server.url(QStringLiteral("/stalled")), 60s);
    EXPECT_EQ(result.error, QStringLiteral("Cannot download the release list: no data arrived for 30 s"));
    // Qt timers that are not precise may fire slightly early, so the lower bound comes from
    // earliestFiring and not from a flat 30000 ms.
    EXPECT_GE(clock.elapsed(), test::earliestFiring(30s).count());
}

TEST_F(EditorInstallerFeed, ReportsNothingOnceDestroyed)
{
    server.stall(QStringLiteral("/stalled"));
    // Declared outside the block so that it outlives the installer whose signals change it.
    int reports = 0;
    {
        EditorInstaller doomed(QStringLiteral("/nonexistent"));
        QObject::connect(&doomed, &EditorInstaller::manifestFailed, [&] { ++reports; });
        QObject::connect(&doomed, &EditorInstaller::manifestReady, [&] { ++reports; });
        doomed.fetchManifest(server.url(QStringLiteral("/stalled")));
        // Destroyed only once its request is out, so a transfer is running when it goes.
        runUntil([&] { return !server.requestedTargets().isEmpty(); }, 60s);
        ASSERT_EQ(server.requestedTargets(), QStringList{"/stalled"});
    }
    // Leaves time for events of the abandoned transfer to be delivered; neither a report nor
    // another request may come of them.
    QEventLoop loop;
    QTimer::singleShot(200ms, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(server.requestedTargets(), QStringList{"/stalled"});
}

} // namespace
} // namespace orvane::launcher
