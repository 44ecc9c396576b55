// The editors page against a release host on 127.0.0.1: a feed signed by the test's
// own key, editor packages whose editor is a script printing its banner, and an
// install root of the test's own.

#include <orvane/hub/EditorsPage.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <orvane/launcher/EditorInstaller.h>
#include <orvane/launcher/EditorRegistry.h>
#include <orvane/launcher/Platforms.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/EditorPackage.h>
#include <orvane/test/FeedSigner.h>
#include <orvane/test/QStringPrinter.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/TestHttpServer.h>
#include <orvane/test/WindowTest.h>

#include "FindButton.h"

namespace orvane::app {
namespace {

using launcher::EditorInstaller;
using launcher::ReleaseSource;

// The feed's path on the test host. Package addresses in the feed are relative to it:
// "packages/1.0.0-linux-x64.zip" is fetched from /editor/packages/1.0.0-linux-x64.zip.
const QString kFeed = QStringLiteral("/editor/orvane.releases");

// One release of a feed the test publishes.
struct Release {
    // The tests fill these by position, so a new field belongs at the end. With a version alone
    // the release is a stable one for Linux with no notes.
    QString version;
    QString channel = QStringLiteral("stable");
    QString notes;
    QStringList platforms{QStringLiteral("linux-x64")};
};

// Gives each test a release host, a signing key and an install root of its own. A test sets
// missingPackages or stalledPackages if it needs them, calls publish, then makes a page from
// source() and reads it through lines(), message() and rowButton(). The page is a local of the
// test body, so it is gone before the host and the folders are.
class EditorsPageTest : public orvane::test::WindowTest {
protected:
    QString rootPath() const { return QString::fromStdString(root.path().string()); }

    ReleaseSource source(bool withFeed = true) const
    {
        // Filled by position: feed address, public key, install root, web site. Leaving out the
        // feed address stands for a build that was configured without one.
        return {withFeed ? server.url(kFeed).toString() : QString(), signer.publicKey(), rootPath(),
                QStringLiteral("https://orvane.dev")};
    }

    // Serves each release's packages (an editor of that version; on Windows with
    // its .exe) and the feed listing them, signed by the test's key.
    void publish(const std::vector<Release>& releases)
    {
        // The feed is put together inside out: the packages of a release, then the release, then
        // the list around them. The values go into the JSON unescaped, so notes must not hold a
        // double quote or a backslash.
        QByteArray entries;
        for (const Release& release : releases) {
            QByteArray packages;
            for (const QString& platform : release.platforms) {
                const QString name = QStringLiteral("%1-%2.zip").arg(release.version, platform);
                // The size and the hash in the feed are taken from these same bytes, also for a
                // stalled or missing package, so such a case ends at the download and not at the
                // check of the contents.
                const QByteArray zip =
                    test::editorPackage(scratch / name.toStdString(), release.version.toStdString(),
                                        platform.startsWith(u"windows") ? "orvane-editor.exe" : "orvane-editor");
                const QString target = QStringLiteral("/editor/packages/") + name;
                if (stalledPackages.contains(name)) {
                    server.stall(target, zip, zip.size() / 2);
                } else if (!missingPackages.contains(name)) {
                    server.serve(target, zip);
                }
                packages +=
                    (packages.isEmpty() ? "" : ",") +
                    QStringLiteral(R"("%1":{"url":"packages/%2","size":%3,"sha256":"%4"})")
                        .arg(platform, name)
                        .arg(zip.size())
                        .arg(QString::fromLatin1(QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex()))
                        .toUtf8();
            }
            entries +=
                (entries.isEmpty() ? "" : ",") +
                QStringLiteral(R"({"version":"%1","channel":"%2","date":"2026-03-01","notes":"%3","packages":{%4}})")
                    .arg(release.version, release.channel, release.notes, QString::fromUtf8(packages))
                    .toUtf8();
        }
        const QByteArray feed = R"({"format":"orvane.releases","version":1,"releases":[)" + entries + "]}";
        server.serve(kFeed, feed);
        // The signature covers the exact bytes served as the feed and lies beside it as hex text
        // under the same name with .sig added. Changing the feed after signing would make the page
        // refuse it.
        server.serve(kFeed + QStringLiteral(".sig"), signer.sign(feed).toHex());
    }

    // Runs the event loop until done returns true, for at most 20 seconds, and tells whether it
    // did. The network replies arrive through that loop.
    static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

    // The texts of the card's rows and notes, in order, as the user reads them.
    static QStringList lines(const EditorsPage& page, int card)
    {
        // Card 0 holds the installed editors, card 1 the releases. A row comes out as its title, a
        // line break and its subtitle labels joined together; a muted label outside a row comes
        // out alone. Button texts are not included.
        const QList<QFrame*> cards = page.findChildren<QFrame*>(QStringLiteral("editorsCard"));
        QStringList texts;
        for (const QLabel* label : cards.at(card)->findChildren<QLabel*>()) {
            if (label->objectName() == QStringLiteral("editorsRowTitle")) {
                // Feed and folder texts: shown as they are, never read as markup.
                EXPECT_EQ(label->textFormat(), Qt::PlainText);
                QString subtitle;
                for (const QLabel* part :
                     label->parentWidget()->findChildren<QLabel*>(QStringLiteral("editorsRowSubtitle"))) {
                    EXPECT_EQ(part->textFormat(), Qt::PlainText);
                    subtitle += part->text();
                }
                texts.append(label->text() + u'\n' + subtitle);
            } else if (label->property("muted").toBool() &&
                       label->objectName() != QStringLiteral("editorsRowSubtitle")) {
                texts.append(label->text());
            }
        }
        // Relies on the explanation being the first muted label of the card.
        texts.removeFirst(); // the card's own explanation
        return texts;
    }

    static QString message(const EditorsPage& page)
    {
        const auto* label = page.findChild<QLabel*>(QStringLiteral("message"));
        // isVisibleTo asks whether the label would show if the page did, so this also works on a
        // page that was not shown. A hidden message reads as empty.
        return label->isVisibleTo(&page) ? label->text() : QString();
    }

    // Shows the page and waits until the feed's releases are listed.
    void showListed(EditorsPage& page)
    {
        page.show();
        // The card may be empty at first and then shows "Loading…", so the wait has to outlast
        // both. A failure text ends it as well, which the test of the refused feed uses.
        ASSERT_TRUE(waitFor([&] { return !lines(page, 1).isEmpty() && lines(page, 1).front() != "Loading…"; }));
    }

    // The button of the row whose title is `title`, in the card.
    static QPushButton* rowButton(const EditorsPage& page, int card, const QString& title, const QString& text)
    {
        // Both texts must match in full: a row that offers "Installed" is not found by "Install".
        // A test can therefore check a button's state by the text it asks for.
        const QList<QFrame*> cards = page.findChildren<QFrame*>(QStringLiteral("editorsCard"));
        for (const QLabel* label : cards.at(card)->findChildren<QLabel*>()) {
            if (label->objectName() == QStringLiteral("editorsRowTitle") && label->text() == title) {
                for (QPushButton* candidate : label->parentWidget()->findChildren<QPushButton*>()) {
                    if (candidate->text() == text) {
                        return candidate;
                    }
                }
            }
        }
        ADD_FAILURE() << "no " << text.toStdString() << " in the row of " << title.toStdString();
        return nullptr;
    }

    // Counts editorsChanged from now on.
    void watch(EditorsPage& page)
    {
        // The lambda writes to the fixture and has no context object; that works because the page,
        // whose destruction ends the connection, dies before the fixture.
        QObject::connect(&page, &EditorsPage::editorsChanged, [this] { ++changes; });
    }

    test::TempDir root;
    test::TempDir scratch;
    test::TestHttpServer server;
    test::FeedSigner signer;
    QStringList missingPackages; // not on the host: their download fails
    QStringList stalledPackages; // half sent, then silence
    int changes = 0;
};

// With a key the second value makes no difference; without one it decides between the last two
// texts.
TEST(FeedCheckText, SaysWhatThisBuildChecks)
{
    EXPECT_EQ(feedCheckText(true, false), ", whose Ed25519 signature must match Orvane's release key");
    EXPECT_EQ(feedCheckText(true, true), ", whose Ed25519 signature must match Orvane's release key");
    EXPECT_EQ(feedCheckText(false, true), " (this build accepts unsigned feeds)");
    EXPECT_EQ(feedCheckText(false, false), " (this build has no release key, so no feed can be checked)");
}

TEST_F(EditorsPageTest, AvailableCardNamesTheChecksOfThisBuild)
{
    const auto explanation = [](const EditorsPage& page) {
        return page.findChildren<QFrame*>(QStringLiteral("editorsCard")).at(1)->findChildren<QLabel*>().at(1)->text();
    };
    EditorsPage keyed(source());
    EXPECT_EQ(explanation(keyed),
              "Releases published to the release feed. Downloads are checked against the SHA-256 in "
              "the feed, whose Ed25519 signature must match Orvane's release key.");
    ReleaseSource keyless = source();
    keyless.publicKey.clear();
    EditorsPage unkeyed(keyless);
    // Whether unsigned feeds are accepted is a property of the build under test, so the expected
    // ending is asked for and not spelled out. The page adds the full stop.
    EXPECT_TRUE(explanation(unkeyed).endsWith(feedCheckText(false, launcher::unsignedFeedsAllowed()) + "."));
}

TEST_F(EditorsPageTest, WithoutAFeedAddressTheNoFeedTextComesOnlyAfterRefresh)
{
    EditorsPage page(source(false));
    page.show();
    // Leaves time for a request that must not come; the host then has seen none.
    QTest::qWait(50);
    EXPECT_EQ(lines(page, 0), QStringList{"No editor installed yet - install one below, or add a local build."});
    EXPECT_TRUE(lines(page, 1).isEmpty());
    EXPECT_TRUE(server.requestedTargets().isEmpty());
    findButton(page, QStringLiteral("Refresh"))->click();
    // Read straight after the click: with no address there is no reply to wait for.
    EXPECT_EQ(lines(page, 1),
              QStringList{"This build has no release feed (configure with -DORVANE_RELEASE_FEED=<url>)."});
}

TEST_F(EditorsPageTest, ListsReleasesNewestFirstWithTheirChannelsAndSizes)
{
    // Published oldest first, so the expected order has to come from the versions and not from the
    // feed.
    publish({{QStringLiteral("1.0.0")},
             {QStringLiteral("1.2.0"), QStringLiteral("stable"), QStringLiteral("<b>Faster</b> & smaller")},
             {QStringLiteral("1.3.0-beta.1"), QStringLiteral("beta")}});
    EditorsPage page(source());
    page.findChild<QComboBox*>()->setCurrentIndex(1); // stable and beta
    page.show();
    // Read before the event loop runs, so no reply can have been handled yet.
    EXPECT_EQ(lines(page, 1), QStringList{"Loading…"});
    ASSERT_TRUE(waitFor([&] { return lines(page, 1).size() == 3; }));
    const QStringList rows = lines(page, 1);
    EXPECT_TRUE(rows[0].startsWith("Orvane 1.3.0-beta.1\nbeta · 2026-03-01 · 0.0 MB")) << rows[0].toStdString();
    // Feed texts arrive as text: the notes' markup is shown, not obeyed.
    EXPECT_TRUE(rows[1].startsWith("Orvane 1.2.0\nstable · 2026-03-01 · ")) << rows[1].toStdString();
    EXPECT_TRUE(rows[1].endsWith(" MB · <b>Faster</b> & smaller")) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].startsWith("Orvane 1.0.0\nstable")) << rows[2].toStdString();
    EXPECT_TRUE(findButton(page, QStringLiteral("Install 1.3.0-beta.1"))->isEnabled());
    for (const char* title : {"Orvane 1.3.0-beta.1", "Orvane 1.2.0", "Orvane 1.0.0"}) {
        EXPECT_TRUE(rowButton(page, 1, QString::fromUtf8(title), QStringLiteral("Install"))->isEnabled());
    }
}

TEST_F(EditorsPageTest, StableChannelOverAPreReleaseFeedSaysSo)
{
    // The alpha has the higher version but belongs to neither choice tried here. Stable leaves no
    // row and disables the install button; stable and beta together leave 1.9.0-rc.1 alone.
    publish({{QStringLiteral("2.0.0-alpha.1"), QStringLiteral("alpha")},
             {QStringLiteral("1.9.0-rc.1"), QStringLiteral("beta")}});
    EditorsPage page(source());
    showListed(page);
    EXPECT_EQ(lines(page, 1), QStringList{"No stable releases for linux-x64 in the feed."});
    EXPECT_FALSE(findButton(page, QStringLiteral("Install Latest"))->isEnabled());
    page.findChild<QComboBox*>()->setCurrentIndex(1);
    EXPECT_EQ(lines(page, 1).size(), 1);
    EXPECT_TRUE(lines(page, 1).front().startsWith("Orvane 1.9.0-rc.1\n"));
    // Choosing in the box also changes the preferred channel, which checkForHubUpdate's answer is
    // judged by.
    EXPECT_EQ(launcher::EditorRegistry::preferredChannel(), launcher::Channel::Beta);
}

TEST_F(EditorsPageTest, AFeedSignedByAnotherKeyIsRefusedAndSaysWhy)
{
    publish({{QStringLiteral("1.0.0")}});
    ReleaseSource other = source();
    // A second signer has a key of its own, so the feed is well formed and signed but does not
    // match the key the page was given.
    other.publicKey = test::FeedSigner().publicKey();
    EditorsPage page(other);
    showListed(page);
    EXPECT_EQ(lines(page, 1),
              QStringList{"The release list's signature is invalid - it was not published by Orvane's release key."});
    EXPECT_EQ(server.requestedTargets().count("/editor/packages/1.0.0-linux-x64.zip"), 0);
}

// Follows one editor through its life: installed, listed, removal declined, removal confirmed.
// changes counts the two steps that alter the installed editors, so it is 1 after the install and
// 2 at the end.
TEST_F(EditorsPageTest, InstallRunsBusyThenListsTheEditorAndRemoveTakesItAway)
{
    publish({{QStringLiteral("1.0.0")}, {QStringLiteral("1.2.0")}});
    EditorsPage page(source());
    watch(page);
    showListed(page);
    EXPECT_EQ(findButton(page, QStringLiteral("Install 1.2.0"))->text(), "Install 1.2.0");

    rowButton(page, 1, QStringLiteral("Orvane 1.2.0"), QStringLiteral("Install"))->click();
    const auto* progress = page.findChild<QProgressBar*>();
    EXPECT_TRUE(progress->isVisibleTo(&page));
    EXPECT_TRUE(findButton(page, QStringLiteral("Cancel"))->isVisibleTo(&page));
    EXPECT_EQ(message(page), "Installing Orvane 1.2.0…");
    // Every job control waits while the installer is busy.
    EXPECT_FALSE(rowButton(page, 1, QStringLiteral("Orvane 1.0.0"), QStringLiteral("Install"))->isEnabled());
    EXPECT_FALSE(findButton(page, QStringLiteral("Install 1.2.0"))->isEnabled());

    ASSERT_TRUE(waitFor([&] { return message(page) == "Orvane 1.2.0 is installed."; }));
    EXPECT_FALSE(progress->isVisibleTo(&page));
    EXPECT_FALSE(findButton(page, QStringLiteral("Cancel"))->isVisibleTo(&page));
    EXPECT_EQ(changes, 1);
    // The button for the newest release changes its text with its state: "Install 1.2.0", then
    // "Latest Installed", and "Install 1.2.0" again after the removal.
    EXPECT_FALSE(findButton(page, QStringLiteral("Latest Installed"))->isEnabled());
    EXPECT_FALSE(rowButton(page, 1, QStringLiteral("Orvane 1.2.0"), QStringLiteral("Installed"))->isEnabled());
    EXPECT_TRUE(rowButton(page, 1, QStringLiteral("Orvane 1.0.0"), QStringLiteral("Install"))->isEnabled());
    const QStringList installed = lines(page, 0);
    ASSERT_EQ(installed.size(), 1);
    EXPECT_EQ(installed[0], "Orvane 1.2.0\n" + rootPath() + "/1.2.0/bin/orvane-editor  ·  exports games for Linux");

    // Remove asks from inside the row it then takes away; Return keeps the editor.
    {
        // The answer has to be set up before the click, because the click does not return until
        // the box is closed. Return picks the default button, which must not be Yes.
        auto keep = test::dismissMessageBox(test::BoxDismissal::Return);
        rowButton(page, 0, QStringLiteral("Orvane 1.2.0"), QStringLiteral("Remove"))->click();
        EXPECT_TRUE(keep.answered());
    }
    EXPECT_TRUE(std::filesystem::exists(root / "1.2.0"));
    auto yes = test::answerMessageBox(QMessageBox::Yes);
    rowButton(page, 0, QStringLiteral("Orvane 1.2.0"), QStringLiteral("Remove"))->click();
    EXPECT_TRUE(yes.answered());
    QTest::qWait(10); // the old rows go through the event loop
    EXPECT_EQ(lines(page, 0), QStringList{"No editor installed yet - install one below, or add a local build."});
    EXPECT_FALSE(std::filesystem::exists(root / "1.2.0"));
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(findButton(page, QStringLiteral("Install 1.2.0"))->isEnabled());
}

TEST_F(EditorsPageTest, ARebuildWhileTheRemoveQuestionIsOpenLeavesTheRemovalIntact)
{
    publish({{QStringLiteral("1.2.0")}});
    EditorsPage page(source());
    showListed(page);
    findButton(page, QStringLiteral("Install 1.2.0"))->click();
    ASSERT_TRUE(waitFor([&] { return message(page) == "Orvane 1.2.0 is installed."; }));
    // A feed arrives while the question is open: the row that asked is rebuilt and
    // deleted before the answer.
    test::DialogAnswer yes("the Remove question", test::DialogAnswer::Source::Modal, [&page](QWidget& widget) {
        auto* box = qobject_cast<QMessageBox*>(&widget);
        if (!box) {
            return std::string("not a message box");
        }
        page.refreshFeed();
        // Rows given to deleteLater would otherwise wait for the event loop; this deletes them
        // now, while the click handler of the old row is still on the stack. If that handler
        // needed its row after the answer, the removal checked below could not be relied on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        box->button(QMessageBox::Yes)->click();
        return std::string();
    });
    rowButton(page, 0, QStringLiteral("Orvane 1.2.0"), QStringLiteral("Remove"))->click();
    EXPECT_TRUE(yes.answered());
    QTest::qWait(10);
    EXPECT_FALSE(std::filesystem::exists(root / "1.2.0"));
    EXPECT_EQ(lines(page, 0), QStringList{"No editor installed yet - install one below, or add a local build."});
}

TEST_F(EditorsPageTest, TickedBuildSupportFollowsTheEditorAndFailuresDropIt)
{
    const QStringList both{QStringLiteral("linux-x64"), QStringLiteral("windows-x64")};
    // Set before publish, which reads it. The feed still lists the package, so the page offers it
    // and the download is what fails.
    missingPackages = {QStringLiteral("1.1.0-linux-x64.zip")};
    publish({{QStringLiteral("1.1.0"), QStringLiteral("stable"), {}, both},
             {QStringLiteral("1.2.0"), QStringLiteral("stable"), {}, both}});
    EditorsPage page(source());
    watch(page);
    showListed(page);
    auto* windows = page.findChild<QCheckBox*>();
    ASSERT_NE(windows, nullptr);
    EXPECT_EQ(windows->text(), "Windows");
    windows->setChecked(true);

    // The editor fails: its build support never starts.
    rowButton(page, 1, QStringLiteral("Orvane 1.1.0"), QStringLiteral("Install"))->click();
    // The bar is hidden again when the job ends, whatever its result, so it marks the end of the
    // failed installation.
    ASSERT_TRUE(waitFor([&] { return !page.findChild<QProgressBar*>()->isVisibleTo(&page); }));
    EXPECT_FALSE(message(page).isEmpty());
    EXPECT_EQ(server.requestedTargets().count("/editor/packages/1.1.0-windows-x64.zip"), 0);
    EXPECT_EQ(changes, 0);

    // The editor, then its build support, each a job of its own.
    findButton(page, QStringLiteral("Install 1.2.0"))->click();
    ASSERT_TRUE(waitFor([&] { return message(page) == "Orvane 1.2.0 can now export games for Windows."; }));
    // One for the editor and one for its Windows support.
    EXPECT_EQ(changes, 2);
    const QStringList targets = server.requestedTargets();
    EXPECT_LT(targets.indexOf("/editor/packages/1.2.0-linux-x64.zip"),
              targets.indexOf("/editor/packages/1.2.0-windows-x64.zip"));
    EXPECT_TRUE(lines(page, 0).front().endsWith("exports games for Linux, Windows"))
        << lines(page, 0).front().toStdString();

    // Its menu now offers the removal, asked and answered.
    QPushButton* support = rowButton(page, 0, QStringLiteral("Orvane 1.2.0"), QStringLiteral("Build Support"));
    ASSERT_EQ(support->menu()->actions().size(), 1);
    EXPECT_EQ(support->menu()->actions().front()->text(), "Remove Windows Build Support");
    auto yes = test::answerMessageBox(QMessageBox::Yes);
    support->menu()->actions().front()->trigger();
    ASSERT_TRUE(yes.wait()); // after the menu has closed
    QTest::qWait(10);
    EXPECT_FALSE(std::filesystem::exists(root / "1.2.0" / "platforms" / "windows-x64"));
    // Fetched again, because the removal rebuilds the rows and the earlier button belongs to the
    // old one.
    support = rowButton(page, 0, QStringLiteral("Orvane 1.2.0"), QStringLiteral("Build Support"));
    EXPECT_TRUE(support->menu()->actions().front()->text().startsWith("Add Windows Build Support  ·  "));
}

TEST_F(EditorsPageTest, CancelEndsTheRunningInstallation)
{
    stalledPackages = {QStringLiteral("1.2.0-linux-x64.zip")};
    publish({{QStringLiteral("1.2.0")}});
    EditorsPage page(source());
    showListed(page);
    findButton(page, QStringLiteral("Install 1.2.0"))->click();
    const auto* progress = page.findChild<QProgressBar*>();
    // The bar counts in thousandths, and a value above 0 shows that data has come in. The host
    // falls silent after half the package, so the job cannot finish before Cancel is clicked.
    ASSERT_TRUE(waitFor([&] { return progress->maximum() == 1000 && progress->value() > 0; }));
    findButton(page, QStringLiteral("Cancel"))->click();
    ASSERT_TRUE(waitFor([&] { return message(page) == "Installation cancelled."; }));
    EXPECT_FALSE(progress->isVisibleTo(&page));
    EXPECT_TRUE(findButton(page, QStringLiteral("Install 1.2.0"))->isEnabled());
}

TEST_F(EditorsPageTest, ProgressShowsMegabytesAndNeverDividesByZero)
{
    EditorsPage page(source(false));
    auto* installer = page.findChild<EditorInstaller*>();
    const auto* progress = page.findChild<QProgressBar*>();
    // 617,284 of 1,234,567 bytes is a hair over a half, hence 500 of 1000. The signal is emitted
    // by hand, so no download is needed.
    emit installer->progress(617'284, 1'234'567);
    EXPECT_EQ(progress->value(), 500);
    EXPECT_EQ(progress->format(), "0.6 MB / 1.2 MB");
    emit installer->progress(5'000'000, 0);
    EXPECT_EQ(progress->maximum(), 1000);
    EXPECT_EQ(progress->value(), 0);
    // 5,000,000 bytes read as 5.0 MB, so a megabyte here is 1,000,000 bytes; with 1,048,576 it
    // would be 4.8. A total of zero leaves the bar at 0.
    EXPECT_EQ(progress->format(), "5.0 MB / 0.0 MB");
}

TEST_F(EditorsPageTest, LocalBuildOfThisBuildIsAddedAndForgotten)
{
    EditorsPage page(source(false));
    watch(page);
    page.show();
    const auto chooser = test::answerFileDialog(QStringLiteral(ORVANE_EDITOR_PROGRAM));
    findButton(page, QStringLiteral("Add Local Build…"))->click();
    EXPECT_TRUE(chooser.answered());
    EXPECT_EQ(message(page), "Added local build " ORVANE_ENGINE_VERSION ".");
    EXPECT_EQ(changes, 1);
    const QString title = QStringLiteral("Orvane " ORVANE_ENGINE_VERSION "  · beta  (local build)");
    ASSERT_EQ(lines(page, 0).size(), 1);
    EXPECT_EQ(lines(page, 0).front(), title + "\n" + QFileInfo(ORVANE_EDITOR_PROGRAM).absoluteFilePath());
    const QFrame* installed = page.findChildren<QFrame*>(QStringLiteral("editorsCard")).at(0);
    // Build support goes with installed packages: the row of a local build must not offer it.
    for (const QPushButton* candidate : installed->findChildren<QPushButton*>()) {
        EXPECT_NE(candidate->text(), "Build Support");
    }
    // Forgetting asks nothing.
    rowButton(page, 0, title, QStringLiteral("Forget"))->click();
    // Lets the event loop delete the old row before the card is read again.
    QTest::qWait(10);
    EXPECT_EQ(lines(page, 0), QStringList{"No editor installed yet - install one below, or add a local build."});
    EXPECT_EQ(changes, 2);
}

} // namespace
} // namespace orvane::app
