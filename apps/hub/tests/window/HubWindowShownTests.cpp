// The hub window shown on an X display: the banner rendered once through lavapipe
// after the first show, and the one update check against a release feed signed by
// the test's own key on 127.0.0.1 (offered, skipped, offered again for a later
// version, a feed failure that is only logged, the environment switch that stops it
// before any request). The desktop's browser is replaced by a catcher.

#include <orvane/hub/HubWindow.h>

#include <optional>

#include <QAbstractButton>
#include <QMessageBox>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/hub/HeroBanner.h>
#include <orvane/launcher/EditorInstaller.h>
#include <orvane/launcher/Platforms.h>
#include <orvane/test/FeedSigner.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/QStringPrinter.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/TestHttpServer.h>
#include <orvane/test/WindowTest.h>

#include "DesktopCatcher.h"
#include "NoVulkanDriver.h"

namespace orvane::app {
namespace {

const QString kFeedPath = QStringLiteral("/hub/orvane.releases");
const QString kWebSite = QStringLiteral("https://orvane.test/hub");

class HubWindowShownTest : public orvane::test::XvfbWindowTest {
protected:
    static AppOptions validated()
    {
        AppOptions options;
        options.validation = true;
        return options;
    }

    launcher::ReleaseSource source() const
    {
        return {server.url(kFeedPath).toString(), signer.publicKey(), QString::fromStdString(root.path().string()),
                kWebSite};
    }

    // A signed feed whose only release is `version` on the stable channel, for this platform.
    void publish(const QString& version)
    {
        const QByteArray feed =
            QStringLiteral(R"({"format":"orvane.releases","version":1,"releases":[{"version":"%1","channel":"stable",)"
                           R"("date":"2026-03-01","notes":"","packages":{"%2":{"url":"packages/hub.zip","size":1,)"
                           R"("sha256":"%3"}}}]})")
                .arg(version, launcher::currentPlatform(), QString(64, u'a'))
                .toUtf8();
        server.serve(kFeedPath, feed);
        server.serve(kFeedPath + QStringLiteral(".sig"), signer.sign(feed).toHex());
    }

    // Shows the window and waits until its update check fetched the feed and its
    // signature and was done with them: its installer, a direct child of the window
    // (the Editors page has one of its own further down), is gone.
    void showAndAwaitCheck(HubWindow& window)
    {
        const qsizetype before = server.requestedTargets().size();
        window.show();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return server.requestedTargets().size() >= before + 2 &&
                       window.findChild<launcher::EditorInstaller*>(QString(), Qt::FindDirectChildrenOnly) == nullptr;
            },
            20000))
            << server.requestedTargets().join(u' ').toStdString();
    }

    // The update notice's buttons, when one is open.
    static QStringList noticeButtons(const HubWindow& window)
    {
        QStringList texts;
        if (const auto* box = window.findChild<QMessageBox*>(); box != nullptr && box->isVisible()) {
            for (const QAbstractButton* button : box->buttons()) {
                texts.append(button->text());
            }
        }
        return texts;
    }

    static void press(HubWindow& window, const QString& text)
    {
        auto* box = window.findChild<QMessageBox*>();
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == text) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
    }

    // The check runs only while the switch that stops it is unset, whatever the
    // environment the tests were started in says.
    const test::ScopedVariable checkOn{"ORVANE_NO_UPDATE_CHECK", std::nullopt};
    test::TempDir root;
    test::TestHttpServer server;
    test::FeedSigner signer;
    DesktopCatcher browser{{QStringLiteral("https")}};
    AppContext context{validated()};
};

// The banner renders on the window's thread before the check's timer can fire, and
// takes as long as lavapipe needs (tens of seconds under load with a cold shader
// cache): each is waited for on its own. A later show starts neither again: a marker
// timer started after it, due after both of their delays, fires after anything that
// show scheduled.
TEST_F(HubWindowShownTest, TheFirstShowRendersTheBannerAndChecksTheFeedOnceEach)
{
    publish(QStringLiteral("99.0.0"));
    HubWindow window(context, source());
    window.resize(window.minimumSize());
    window.show();
    window.hide();
    window.show();

    auto* hero = window.findChild<HeroBanner*>();
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hero->background().isNull(); }, 120000))
        << context.rendererError().toStdString();
    const auto checked = [&] {
        return server.requestedTargets().size() >= 2 &&
               window.findChild<launcher::EditorInstaller*>(QString(), Qt::FindDirectChildrenOnly) == nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor(checked, 30000)) << server.requestedTargets().join(u' ').toStdString();
    EXPECT_FALSE(noticeButtons(window).isEmpty());

    const QImage& picture = hero->background();
    const qreal ratio = window.devicePixelRatioF();
    EXPECT_EQ(picture.devicePixelRatio(), ratio);
    // Made for the part of the banner beside its text.
    EXPECT_EQ(picture.width(), std::max(400, qRound(hero->pictureArea().width() * ratio)));
    EXPECT_EQ(picture.height(), std::max(120, qRound(hero->pictureArea().height() * ratio)));
    EXPECT_GE(picture.width(), 400);
    EXPECT_GE(picture.height(), 120);
    // A rendered scene, not one flat colour.
    EXPECT_NE(picture.pixel(picture.width() / 2, picture.height() / 8),
              picture.pixel(picture.width() / 2, picture.height() * 7 / 8));

    const qint64 rendered = picture.cacheKey();
    window.hide();
    window.show();
    bool pastItsDelays = false;
    // Precise: a coarse timer may come up to 5% early, before the window's own.
    QTimer::singleShot(1600, Qt::PreciseTimer, &window, [&pastItsDelays] { pastItsDelays = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return pastItsDelays; }, 30000));
    EXPECT_EQ(hero->background().cacheKey(), rendered);
    EXPECT_TRUE(checked());
    EXPECT_EQ(server.requestedTargets(), QStringList({kFeedPath, kFeedPath + ".sig"}));
    EXPECT_EQ(window.findChildren<QMessageBox*>().size(), 1);
}

// While a join starts the banner is held: its render, due 60 ms after the first show,
// waits (the update check 1.5 s after it finds no picture yet) and runs once released.
TEST_F(HubWindowShownTest, AHeldBannerRendersOnceReleased)
{
    publish(QStringLiteral("0.0.1"));
    HubWindow window(context, source());
    window.resize(window.minimumSize());
    window.holdBanner(true);
    ASSERT_NO_FATAL_FAILURE(showAndAwaitCheck(window));
    auto* hero = window.findChild<HeroBanner*>();
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(hero->background().isNull());

    window.holdBanner(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !hero->background().isNull(); }, 60000))
        << context.rendererError().toStdString();
}

TEST_F(HubWindowShownTest, ANewerHubIsOfferedUntilSkippedAndALaterOneAgain)
{
    const NoVulkanDriver noDriver; // no banner render: only the feed is waited for
    const test::LogCapture log;
    publish(QStringLiteral("99.0.0"));
    {
        HubWindow window(context, source());
        ASSERT_NO_FATAL_FAILURE(showAndAwaitCheck(window));
        EXPECT_EQ(noticeButtons(window), QStringList({"Download", "Skip This Version", "Later"}));
        const auto* box = window.findChild<QMessageBox*>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Orvane Hub update");
        EXPECT_EQ(box->text(), "<b>Orvane Hub 99.0.0 is available.</b><br>You are using " ORVANE_ENGINE_VERSION ".");
        press(window, QStringLiteral("Download"));
        EXPECT_EQ(browser.urls(), QList<QUrl>({QUrl(kWebSite + "#download")}));
        EXPECT_FALSE(QSettings().contains("hub/skippedUpdate"));
    }
    {
        HubWindow window(context, source());
        ASSERT_NO_FATAL_FAILURE(showAndAwaitCheck(window));
        press(window, QStringLiteral("Skip This Version"));
        EXPECT_EQ(QSettings().value("hub/skippedUpdate").toString(), "99.0.0");
    }
    {
        HubWindow window(context, source());
        ASSERT_NO_FATAL_FAILURE(showAndAwaitCheck(window));
        QTest::qWait(20);
        EXPECT_TRUE(noticeButtons(window).isEmpty());
    }
    publish(QStringLiteral("99.1.0"));
    {
        HubWindow window(context, source());
        ASSERT_NO_FATAL_FAILURE(showAndAwaitCheck(window));
        ASSERT_FALSE(noticeButtons(window).isEmpty());
        EXPECT_TRUE(window.findChild<QMessageBox*>()->text().contains("99.1.0"));
        press(window, QStringLiteral("Later"));
        EXPECT_EQ(QSettings().value("hub/skippedUpdate").toString(), "99.0.0");
    }
    EXPECT_EQ(browser.urls().size(), 1);
    const auto lines = log.texts(LogLevel::Info, "Hub");
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), "Orvane Hub 99.0.0 is available (running " ORVANE_ENGINE_VERSION ")"),
        2);
}

TEST_F(HubWindowShownTest, AFeedThatFailsIsOnlyLogged)
{
    const NoVulkanDriver noDriver; // no banner render: only the feed is waited for
    const test::LogCapture log;
    const QByteArray feed = R"({"format":"orvane.releases","version":1,"releases":[]})";
    server.serve(kFeedPath, feed);
    server.serve(kFeedPath + QStringLiteral(".sig"), test::FeedSigner().sign(feed).toHex()); // another key
    HubWindow window(context, source());
    ASSERT_NO_FATAL_FAILURE(showAndAwaitCheck(window));
    QTest::qWait(20);
    EXPECT_TRUE(noticeButtons(window).isEmpty());
    const auto lines = log.texts(LogLevel::Info, "Hub");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines.front().starts_with("update check skipped: ")) << lines.front();
    EXPECT_TRUE(log.texts(LogLevel::Warn, "Hub").empty());
}

TEST_F(HubWindowShownTest, TheEnvironmentSwitchStopsTheCheckBeforeAnyRequest)
{
    const NoVulkanDriver noDriver; // no banner render: only the feed is waited for
    const test::ScopedVariable off("ORVANE_NO_UPDATE_CHECK", "");
    publish(QStringLiteral("99.0.0"));
    HubWindow window(context, source());
    window.show();
    // Past the check's 1.5 s (a coarse timer, which may come up to 5% late): the check ran
    // and left no transfer behind.
    bool pastTheCheck = false;
    QTimer::singleShot(1800, Qt::PreciseTimer, &window, [&pastTheCheck] { pastTheCheck = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return pastTheCheck; }, 60'000));
    EXPECT_EQ(window.findChild<launcher::EditorInstaller*>(QString(), Qt::FindDirectChildrenOnly), nullptr);
    EXPECT_TRUE(server.requestedTargets().isEmpty());
    EXPECT_TRUE(noticeButtons(window).isEmpty());
}

} // namespace
} // namespace orvane::app
