/*
 * Drives a CollabPanel through its visible widgets and checks what it shows and which signals it
 * emits. A test sets the interface list, hands the panel a CollabClient with attach, and then
 * reads labels, lists and the chat back by object name. HostInfo passed to attach selects the
 * hosting view, and std::nullopt the joined one. Joined sessions run against a ScriptedHost over a
 * connection, so their checks wait for text to arrive, while other tests use a client that never
 * connects. The interface source is shared beyond a single test, so it is set before attach and
 * put back by the fixture.
 */
#include <orvane/collab/CollabPanel.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CollabTestEnvironment.h"
#include "NetworkInterfaces.h"
#include "session/client/ScriptedHost.h"

namespace orvane::collab::panel_tests {

// Two spaces, a middle dot and two spaces: the exact text between the parts of a line, used here
// both to build expected lines and to split shown ones.
const QString kSeparator = QStringLiteral("  \u00b7  ");

// One interface with one private address. Its third flag is false, unlike in the loopback record
// below, so the panel offers the address for sharing.
std::vector<InterfaceRecord> oneLanInterface()
{
    return {InterfaceRecord{true, true, false, {QHostAddress(QStringLiteral("192.168.1.20"))}}};
}

// The third flag is true here, so no address row is expected although the record does hold an
// address.
std::vector<InterfaceRecord> loopbackOnly()
{
    return {InterfaceRecord{true, true, true, {QHostAddress::LocalHost}}};
}

class CollabPanelTest : public test::SettingsTest {
protected:
    // The source outlives the fixture, so it is reset here. A destructor runs even when an ASSERT
    // has ended the test body early, so the next test does not inherit this one's interfaces.
    ~CollabPanelTest() override { setInterfaceSource(nullptr); }

    // EXPECT is used because gtest's ASSERT macros need a function returning void. A missing
    // widget is reported by its name, and the null pointer goes back to the caller.
    template <typename T>
    T* child(const char* name) const
    {
        T* widget = panel_.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Finds a button by its exact label, including the single "…" character, and returns the first
    // match.
    QPushButton* button(const QString& text) const
    {
        for (QPushButton* candidate : panel_.findChildren<QPushButton*>()) {
            if (candidate->text() == text) {
                return candidate;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    // Index 0 is the idle page with the host and join buttons, index 1 the session page. The panel
    // goes back to 0 on detach, not when its client is destroyed.
    int page() const { return panel_.findChild<QStackedWidget*>()->currentIndex(); }
    QStringList participantTexts() const
    {
        QStringList texts;
        auto* list = child<QListWidget>("collabParticipants");
        for (int i = 0; i < list->count(); ++i) {
            texts << list->item(i)->text();
        }
        return texts;
    }
    // Plain text shows whether markup was escaped: had "<b>hi</b>" been taken as HTML, its tags
    // would be missing here.
    QString chatText() const { return child<QTextBrowser>("collabChat")->toPlainText(); }
    // Collects the labels at any depth below the address box, so the row captions, the addresses
    // and a tunnel hint all end up in one list.
    QStringList addressTexts() const
    {
        QStringList texts;
        for (QLabel* label : child<QWidget>("collabAddresses")->findChildren<QLabel*>()) {
            texts << label->text();
        }
        return texts;
    }

    // A client joined to a scripted host as "Ann" (1), with "Bo" (2).
    void joinClient(CollabClient& client, test::ScriptedHost& host)
    {
        client.connectTo(host.address(), "Ann", {});
        // The welcome answers the client's hello, so the hello has to arrive first. An ASSERT in
        // here returns from this helper only.
        ASSERT_TRUE(host.waitHello());
        host.welcome(1, QByteArray(32, 'k'), false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.state() == CollabClient::Joined; }, 5000));
    }

    // gtest builds a new fixture for each test, so each starts with an idle panel. Clients local
    // to a test body are destroyed before this member, often while still attached, which the panel
    // has to survive.
    CollabPanel panel_;
};

TEST_F(CollabPanelTest, IdlePageAsksTheOwnerToAct)
{
    EXPECT_EQ(page(), 0);
    QSignalSpy host(&panel_, &CollabPanel::hostRequested);
    QSignalSpy join(&panel_, &CollabPanel::joinRequested);
    QSignalSpy leave(&panel_, &CollabPanel::leaveRequested);
    // QTest delivers the click straight to the widget, so the panel need not be shown and the
    // leave button can be pressed while the idle page is current.
    QTest::mouseClick(button(QStringLiteral("Host Session…")), Qt::LeftButton);
    QTest::mouseClick(button(QStringLiteral("Join Session…")), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("collabLeave"), Qt::LeftButton);
    // The counts are read after all three clicks, so a button that also set off another one's
    // signal would show up as a 2.
    EXPECT_EQ(host.size(), 1);
    EXPECT_EQ(join.size(), 1);
    EXPECT_EQ(leave.size(), 1);
    // isHidden reads the widget's own flag. isVisible would be false for any child of a panel that
    // was never shown and so would prove nothing.
    EXPECT_TRUE(child<QLabel>("collabNote")->isHidden());
}

TEST_F(CollabPanelTest, HostingShowsTheAddressesToShare)
{
    const QByteArray fingerprint = test::sessionTestIdentity().fingerprint;
    const QString lan = QStringLiteral("orvane://192.168.1.20:7777#") + QString::fromLatin1(fingerprint);
    struct Case {
        const char* name;
        InterfaceSource interfaces;
        QString publicAddress;
        QStringList rows; // address rows, in order
        // The tunnel hint is expected only where no public address was given. An unparsable one
        // still counts as given: it yields neither a row nor the hint.
        bool hint;
    };
    // The third case leaves the box nothing to hold, so the box itself must be hidden. The last
    // one gives two rows, the LAN address first and the public address with its own port 41234
    // second.
    const Case cases[] = {
        {"one LAN address", oneLanInterface, {}, {lan}, true},
        {"no LAN address", loopbackOnly, {}, {}, true},
        {"unparsable public address", loopbackOnly, QStringLiteral("not an address!"), {}, false},
        {"LAN and internet",
         oneLanInterface,
         QStringLiteral("relay-7.tunnel.example.net:41234"),
         {lan, QStringLiteral("orvane://relay-7.tunnel.example.net:41234#") + QString::fromLatin1(fingerprint)},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before attach, since the rows checked right after attach are built from this source.
        setInterfaceSource(c.interfaces);
        CollabClient client;
        // The client of the previous round was destroyed while attached. Attaching the next one
        // must replace the old address rows, or the button count below would be too high.
        panel_.attach(&client, CollabPanel::HostInfo{7777, c.publicAddress, fingerprint});
        EXPECT_EQ(page(), 1);
        auto* box = child<QWidget>("collabAddresses");
        const auto copies = box->findChildren<QToolButton*>();
        // ASSERT, because the loop below indexes the buttons by row and would run past the end if
        // there were fewer.
        ASSERT_EQ(copies.size(), c.rows.size());
        for (qsizetype i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(copies[i]->toolTip(), QStringLiteral("Copy %1 to the clipboard").arg(c.rows[i]));
        }
        auto* hint = box->findChild<QLabel*>("collabTunnelHint");
        EXPECT_EQ(hint != nullptr, c.hint);
        if (hint != nullptr) {
            EXPECT_TRUE(hint->text().contains(QStringLiteral("port 7777")));
        }
        // With loopback only and no public address there are no rows, yet the hint keeps the box
        // shown; with "not an address!" both are missing and it is hidden.
        EXPECT_EQ(!box->isHidden(), !c.rows.isEmpty() || c.hint);
        // No session name has been set, so the title ends in the space that would stand before it.
        EXPECT_EQ(child<QLabel>("collabTitle")->text(), "<b>Hosting</b> ");
        // The addresses stand above the chat.
        EXPECT_TRUE(chatText().startsWith(QStringLiteral("Session started. Share an address above.")));
    }

    // The first row: labelled "LAN", and Copy puts exactly the address on the clipboard.
    setInterfaceSource(oneLanInterface);
    CollabClient client;
    panel_.attach(&client, CollabPanel::HostInfo{7777, {}, fingerprint});
    EXPECT_TRUE(addressTexts().contains(QStringLiteral("LAN")));
    // Emptied first, so that a match below can only come from the click.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(child<QWidget>("collabAddresses")->findChild<QToolButton*>(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), lan);

    // Named anew by the owner once the scene was saved under another name.
    panel_.setSessionName(QStringLiteral("Demo \u00b7 Copy"));
    EXPECT_EQ(child<QLabel>("collabTitle")->text(), QStringLiteral("<b>Hosting</b> Demo \u00b7 Copy"));
}

// An address is longer than the dock is wide: in a narrow panel it is elided in the
// middle, so its start and its end stay in sight, and it is still whole in the tool
// tip and on the clipboard; a panel wide enough shows it all.
TEST_F(CollabPanelTest, AnAddressTooLongForThePanelIsElidedInTheMiddle)
{
    const QByteArray fingerprint = test::sessionTestIdentity().fingerprint;
    const QString lan = QStringLiteral("orvane://192.168.1.20:7777#") + QString::fromLatin1(fingerprint);
    setInterfaceSource(oneLanInterface);
    CollabClient client;
    panel_.attach(&client, CollabPanel::HostInfo{7777, {}, fingerprint});
    panel_.resize(260, 600);
    panel_.show();
    // The elision depends on the width the label really gets, which is settled only once the
    // window is laid out and exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel_));

    auto* address = child<QLabel>("collabAddress");
    ASSERT_NE(address, nullptr);
    const QString shown = address->text();
    const QString start = shown.section(QChar(0x2026), 0, 0);
    const QString end = shown.section(QChar(0x2026), 1);
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    // The start must keep the scheme and be a true prefix of the address, and the end a true
    // suffix, so that elision drops characters but never alters any.
    EXPECT_TRUE(start.startsWith(QStringLiteral("orvane://")) && lan.startsWith(start)) << shown.toStdString();
    EXPECT_TRUE(!end.isEmpty() && lan.endsWith(end)) << shown.toStdString();
    // A widget's geometry is in its parent's coordinates, so its right edge can be compared with
    // the parent's width directly.
    EXPECT_LE(address->geometry().right(), address->parentWidget()->width());
    EXPECT_EQ(address->toolTip(), lan);
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(child<QWidget>("collabAddresses")->findChild<QToolButton*>(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), lan);

    panel_.resize(1400, 600);
    // Lets the pending resize and layout events run. The same label is then read again, so the
    // panel has to refit the text in place when its width changes.
    QCoreApplication::processEvents();
    EXPECT_EQ(address->text(), lan);
}

// Addresses, session and participant names, chat and reasons come in any length:
// the panel asks no more width for long ones than for short ones, in any state.
TEST_F(CollabPanelTest, LongTextsFromASessionDoNotWidenThePanel)
{
    struct Texts {
        QString publicHost;
        std::string session;
        std::string name;
        std::string chat;
        QString reason;
    };
    panel_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel_));
    // As its dock asks, once the panel has laid out what it shows.
    const auto narrowest = [this] {
        // A changed text only posts a layout request, so the size hint could still be the old one
        // if it were read before the events ran.
        QCoreApplication::processEvents();
        return panel_.minimumSizeHint().width();
    };
    setInterfaceSource(oneLanInterface);
    // Takes the panel through three states and stores its least width after each: index 0 hosting,
    // 1 joined, 2 left. Both runs use the same panel, so they differ only in the texts.
    const auto measure = [&](const Texts& texts, std::array<int, 3>& widths) {
        // Lives until the lambda ends, so it is still there when the panel switches to the joined
        // client below.
        CollabClient hosting;
        panel_.attach(&hosting, CollabPanel::HostInfo{7777, texts.publicHost + QStringLiteral(":41234"),
                                                      test::sessionTestIdentity().fingerprint});
        widths[0] = narrowest();

        test::ScriptedHost host;
        CollabClient client;
        client.connectTo(host.address(), "Ann", {});
        ASSERT_TRUE(host.waitHello());
        // The welcome carries the session and participant names under test. Ann has the id 1 that
        // she is welcomed with, and the name to be measured belongs to id 2.
        host.welcome(1, QByteArray(32, 'k'), false,
                     {{"session", texts.session},
                      {"users",
                       {{{"id", 1}, {"name", "Ann"}, {"color", "#f2a03d"}},
                        {{"id", 2}, {"name", texts.name}, {"color", "#4fb3ff"}}}}});
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.state() == CollabClient::Joined; }, 5000));
        panel_.attach(&client, std::nullopt);
        // Sent as id 2, so the chat line carries both the measured name and the measured text.
        host.send({{"t", "chat"}, {"from", 2}, {"text", texts.chat}});
        // The message comes over the connection, so its text has to show before the width is
        // taken. Plain text holds no breaks from wrapping, so even 400 letters are found in one
        // piece.
        ASSERT_TRUE(QTest::qWaitFor([&] { return chatText().contains(QString::fromStdString(texts.chat)); }, 5000));
        widths[1] = narrowest();

        panel_.detach(texts.reason);
        widths[2] = narrowest();
    };
    std::array<int, 3> shortTexts{};
    std::array<int, 3> longTexts{};
    // The short texts go first and set the widths that the long ones may not exceed.
    measure({QStringLiteral("relay.example.net"), "Jam", "Bo", "hi", QStringLiteral("Bye.")}, shortTexts);
    // The long texts have no spaces, so wrapping at words cannot shorten them. The host name is 93
    // characters long, in parts of at most 40, below the limit of 63 for a DNS label.
    measure({QString(40, QLatin1Char('r')) + QStringLiteral(".") + QString(40, QLatin1Char('s')) +
                 QStringLiteral(".example.net"),
             std::string(300, 'J'), std::string(32, 'B'), std::string(400, 'w'), QString(300, QLatin1Char('R'))},
            longTexts);
    const char* states[] = {"hosting", "joined", "left"};
    for (std::size_t i = 0; i < longTexts.size(); ++i) {
        SCOPED_TRACE(states[i]);
        EXPECT_LE(longTexts[i], shortTexts[i]);
    }
}

TEST_F(CollabPanelTest, JoinedSessionShowsParticipantsStatusAndChat)
{
    // Declared before the client, so it is destroyed after it and the client never outlives its
    // host.
    test::ScriptedHost host;
    CollabClient client;
    joinClient(client, host);
    // Set before attach. One id resolves to a name, and any other gives an empty string, which
    // tells the panel to show the participant's name alone.
    panel_.selectionName = [](const QString& selection) {
        return selection == QStringLiteral("00000000000000ff") ? QStringLiteral("Crate") : QString();
    };
    panel_.attach(&client, std::nullopt);

    // The address joined is a row of its own: the title could not hold it whole.
    EXPECT_EQ(child<QLabel>("collabTitle")->text(), "<b>Joined</b> Jam");
    // Named anew by the owner (the scene was saved under another name), as typed.
    panel_.setSessionName(QStringLiteral("Jam <i>2</i>"));
    // The name is escaped before it joins the title's own markup, so its tags are seen as text and
    // cannot style the title.
    EXPECT_EQ(child<QLabel>("collabTitle")->text(), "<b>Joined</b> Jam &lt;i&gt;2&lt;/i&gt;");
    EXPECT_FALSE(child<QWidget>("collabAddresses")->isHidden());
    // The tool tip is compared because the label's text may be elided. The port is asked of the
    // host, as it is not fixed here.
    EXPECT_EQ(child<QLabel>("collabAddress")->toolTip(),
              QStringLiteral("orvane://127.0.0.1:%1#%2")
                  .arg(host.address().port)
                  .arg(QString::fromLatin1(test::sessionTestIdentity().fingerprint)));
    // A joined chat opens with this line; a hosted one opens with the hint to share an address.
    EXPECT_EQ(chatText(), "Connected.");
    EXPECT_EQ(participantTexts(), (QStringList{"Ann (you)", "Bo"}));

    EXPECT_EQ(child<QLabel>("collabStatus")->text(), QStringLiteral("2 person(s)") + kSeparator + "cameras via TCP");
    const QStringList security = child<QLabel>("collabSecurity")->text().split(kSeparator);
    // ASSERT guards the two indexed reads below. Only the beginning of the first part is compared,
    // so the rest of it may vary.
    ASSERT_EQ(security.size(), 2);
    EXPECT_TRUE(security[0].startsWith(QStringLiteral("TLS")));
    EXPECT_EQ(security[1], "host certificate " + formatFingerprint(test::sessionTestIdentity().fingerprint, 4));

    // Selections that the owner resolves are shown; others leave the name alone.
    host.send({{"t", "presence"}, {"id", 2}, {"s", "00000000000000ff"}});
    // The size is tested first, so that index 1 is read only if the list has a second entry. The
    // wait ends at any change, and the exact text is compared afterwards.
    ASSERT_TRUE(QTest::qWaitFor([&] { return participantTexts().size() == 2 && participantTexts()[1] != "Bo"; }, 5000));
    EXPECT_EQ(participantTexts()[1], QStringLiteral("Bo") + kSeparator + QStringLiteral("on Crate"));
    // This id does not resolve, so the row must drop "on Crate" again and not keep the last known
    // selection.
    host.send({{"t", "presence"}, {"id", 2}, {"s", "0000000000000001"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return participantTexts()[1] == "Bo"; }, 5000));

    // Chat shows markup as typed; an unknown author is "Someone".
    host.send({{"t", "chat"}, {"from", 2}, {"text", "<b>hi</b>"}});
    host.send({{"t", "chat"}, {"from", 9}, {"text", "who?"}});
    // Both messages travel over one connection in order, so once the second shows, the first has
    // been handled too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chatText().contains("who?"); }, 5000));
    EXPECT_TRUE(chatText().contains(QStringLiteral("Bo: <b>hi</b>")));
    EXPECT_TRUE(chatText().contains(QStringLiteral("Someone: who?")));
    // The author's colour is lost in plain text, so it is looked for in the HTML.
    EXPECT_TRUE(child<QTextBrowser>("collabChat")->toHtml().contains(QStringLiteral("#4fb3ff")));

    // Return sends what was typed, and only when there is something to send.
    auto* message = child<QLineEdit>("collabMessage");
    QTest::keyClicks(message, "   ");
    QTest::keyClick(message, Qt::Key_Return);
    // A message of blanks is not sent, and the field keeps it; it is cleared below so that "hello"
    // does not follow three spaces.
    EXPECT_EQ(message->text(), "   ");
    message->clear();
    QTest::keyClicks(message, "hello");
    QTest::keyClick(message, Qt::Key_Return);
    EXPECT_TRUE(message->text().isEmpty());
    const auto sent = host.inbox.take("chat");
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ((*sent)["text"], "hello");
    // One message was taken out above, so a count of 0 shows that the blanks never reached the
    // host.
    EXPECT_EQ(host.inbox.count("chat"), 0u);
}

// Attaching needs no connection: with no participants and no encrypted link, both lines still have
// a defined text.
TEST_F(CollabPanelTest, StatusOfAClientWithoutConnectionHasTwoPartsAndItsProtection)
{
    CollabClient client;
    panel_.attach(&client, std::nullopt);
    EXPECT_EQ(child<QLabel>("collabStatus")->text(),
              QStringLiteral("0 person(s)") + kSeparator + QStringLiteral("cameras via TCP"));
    EXPECT_EQ(child<QLabel>("collabSecurity")->text(), QStringLiteral("not encrypted"));
}

// Where no emoji font is installed an emoji shows as a box: the padlock is the owner's
// icon, drawn as a picture before the protection line, and no text of the panel holds
// a character outside the fonts every system has.
TEST_F(CollabPanelTest, ThePadlockIsTheOwnersIconAndNoTextHoldsAnEmoji)
{
    panel_.resize(320, 480);
    panel_.show();
    auto* lock = child<QLabel>("collabLock");
    // Asks for the label's own flag, so the answer does not depend on which page is current.
    EXPECT_TRUE(lock->isHidden()) << "no icon given, no padlock";

    QPixmap drawing(16, 16);
    // A single colour makes the picture easy to recognise, whatever size the panel draws it at.
    drawing.fill(Qt::yellow);
    panel_.setLockIcon(QIcon(drawing));
    setInterfaceSource(oneLanInterface);
    CollabClient client;
    panel_.attach(&client, CollabPanel::HostInfo{7777, {}, QByteArray(64, 'a')});
    EXPECT_TRUE(lock->isVisible());
    const QPixmap shown = lock->pixmap();
    ASSERT_FALSE(shown.isNull());
    // The centre is sampled from the size really shown: (8, 8) if the pixmap is still 16 by 16.
    EXPECT_EQ(shown.toImage().pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::yellow));
    EXPECT_LE(lock->geometry().right(), child<QLabel>("collabSecurity")->geometry().left());

    QStringList texts{chatText(), child<QLineEdit>("collabMessage")->placeholderText()};
    for (const QLabel* label : panel_.findChildren<QLabel*>()) {
        texts << label->text();
    }
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // UCS-4 gives whole code points. A padlock emoji, U+1F512, is two surrogates in a QString
        // but one value here. The ellipsis (U+2026) and the middle dot (U+00B7) lie below the
        // limit of U+2600.
        for (const char32_t code : text.toUcs4()) {
            EXPECT_LT(code, 0x2600u) << "U+" << std::hex << static_cast<unsigned>(code);
        }
    }
}

TEST_F(CollabPanelTest, DetachAndAttachAgain)
{
    // Held by pointer so that it can be destroyed in the middle of the test, while the panel is
    // attached to it.
    auto first = std::make_unique<CollabClient>();
    panel_.attach(first.get(), std::nullopt);
    // An empty reason leaves the note hidden, so the user who simply leaves is told nothing.
    panel_.detach({});
    EXPECT_EQ(page(), 0);
    EXPECT_TRUE(child<QLabel>("collabNote")->isHidden());
    // The panel is already detached here; a second detach must still show its reason, with the
    // markup escaped.
    panel_.detach(QStringLiteral("<i>The host closed the session.</i>"));
    EXPECT_FALSE(child<QLabel>("collabNote")->isHidden());
    EXPECT_EQ(child<QLabel>("collabNote")->text(), "&lt;i&gt;The host closed the session.&lt;/i&gt;");

    // A second attach stops listening to the first client and starts an empty chat.
    panel_.attach(first.get(), std::nullopt);
    CollabClient second;
    panel_.attach(&second, std::nullopt);
    // The signals are emitted by hand. Within one thread they are delivered before emit returns,
    // so no wait is needed.
    emit first->chatReceived(1, QStringLiteral("stale"));
    emit second.chatReceived(1, QStringLiteral("fresh"));
    EXPECT_FALSE(chatText().contains("stale"));
    EXPECT_TRUE(chatText().startsWith("Connected."));
    EXPECT_TRUE(chatText().contains("fresh"));

    // A client destroyed without detach: the page stays, refreshes clear the list and
    // leave the status, and the message field sends nothing.
    panel_.attach(first.get(), std::nullopt);
    const QString status = child<QLabel>("collabStatus")->text();
    // Destroyed without detach, so the panel has to notice by itself; going back to the idle page
    // is left to a later detach.
    first.reset();
    auto* message = child<QLineEdit>("collabMessage");
    QTest::keyClicks(message, "anyone?");
    QTest::keyClick(message, Qt::Key_Return);
    // The text stays in the field because nothing was sent, so the user does not lose it.
    EXPECT_EQ(message->text(), "anyone?");
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(child<QLabel>("collabStatus")->text(), status);
}

} // namespace orvane::collab::panel_tests
