/*
 * Drives a real CollabClient against a scripted host and checks how the client reacts to the
 * messages, asset chunks and datagrams the host sends, and what it sends back. Most tests join
 * through the shared fixture, queue host messages, then call flush(), whose marker digest proves
 * that everything earlier on the same stream was handled, so the absence of a reaction can be
 * checked as well as its presence. Client signals end up in the fixture's counters or in signal
 * spies, while the client's own traffic is read from the host's inbox, datagram list and chunk
 * list. A join comes before flush(), because a client that is still connecting ignores digests.
 */
#include <orvane/collab/CollabClient.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/scene/ScenePatch.h>
#include <orvane/test/LogCapture.h>

#include "CollabTestEnvironment.h"
#include "session/assets/AssetTestProject.h"
#include "session/client/ClientTesting.h"
#include "session/client/ScriptedHost.h"
#include "wire/Datagram.h"
#include "wire/Frame.h"

namespace orvane::collab::message_tests {

using Json = nlohmann::json;

// Keys of one size are identical, so a test can rebuild the key that join() gave the client and
// alter a single byte of it.
QByteArray keyOfSize(qsizetype size)
{
    return QByteArray(size, '\x5a');
}

// Looks for a whole line, not a part of one: the text must equal the logged message exactly, at
// this level and in the "Collab" category.
bool logged(const orvane::test::LogCapture& log, LogLevel level, const std::string& text)
{
    const auto texts = log.texts(level, "Collab");
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The settings base also makes the application, before the members' sockets exist.
class CollabClientMessageTest : public test::SettingsTest {
protected:
    // The connections name no receiver object, so Qt calls each lambda directly where the client
    // emits. They are made before any test body runs, so the counters cover the first join too.
    CollabClientMessageTest()
    {
        QObject::connect(&client_, &CollabClient::joined, [this](const Json&, unsigned long long) { ++joinedCount_; });
        QObject::connect(&client_, &CollabClient::patchReceived,
                         [this](const ScenePatch& patch, int from, unsigned long long seq) {
                             // The signal hands over a reference, so the patch is copied to be
                             // compared after the emission is over.
                             patches_.push_back({patch, from, seq});
                         });
        QObject::connect(&client_, &CollabClient::digestReceived,
                         [this](unsigned long long seq, const QString&) { lastDigestSeq_ = seq; });
    }

    // Connects and waits for the client's "hello", without answering it.
    void connect()
    {
        // A failing ASSERT in this helper, as in join() and flush(), returns from the helper only.
        // A test that must stop there wraps the call in ASSERT_NO_FATAL_FAILURE.
        client_.connectTo(host_.address(), "Ann", "pw");
        ASSERT_TRUE(host_.waitHello());
    }
    // Leaves the client joined as id 1, with participant 2 also in the session; several tests rely
    // on both ids. With the default arguments the client gets a 32-byte key and a host that offers
    // UDP.
    void join(const QByteArray& key = keyOfSize(32), bool udp = true)
    {
        connect();
        host_.welcome(1, key, udp);
        ASSERT_TRUE(QTest::qWaitFor([&] { return client_.state() == CollabClient::Joined; }, 5000));
        // The signals of the welcome may still wait behind the state: a spy made now
        // would count them.
        flush();
    }
    // Everything the host sent before has been handled once this returns.
    void flush()
    {
        // Each call has its own marker, 1000001 for the first and 1000002 for the second, so a
        // digest from an earlier flush cannot end this wait. The offset keeps markers apart from
        // the small sequence numbers the tests use.
        const unsigned long long marker = ++markers_ + 1'000'000;
        // Covers only what travels on this stream. Datagrams take another path and may arrive
        // later than the marker, so a test that sends them has to wait for their effect first.
        host_.send({{"t", "digest"}, {"seq", marker}, {"digest", "0"}});
        ASSERT_TRUE(QTest::qWaitFor([&] { return lastDigestSeq_ == marker; }, 5000));
    }

    // One patchReceived emission, kept in order of arrival.
    struct Received {
        ScenePatch patch;
        int from;
        unsigned long long seq;
    };

    // Declared before the host and the client, so it is constructed first and destroyed last and
    // exists for their whole lifetime.
    orvane::test::LogCapture log_;
    test::ScriptedHost host_;
    CollabClient client_;
    int joinedCount_ = 0;
    std::vector<Received> patches_;
    // Written by the digestReceived handler and compared by flush(), which needs the exact marker
    // and not just a later number.
    unsigned long long lastDigestSeq_ = 0;
    unsigned long long markers_ = 0;
};

// Sends messages too early, then a broken welcome, then a usable one with some bad entries, and
// checks that only the usable parts of the last one shape the session.
TEST_F(CollabClientMessageTest, HelloCarriesNameAndPasswordAndWelcomeFillsTheSession)
{
    connect();
    const auto hello = host_.inbox.take("hello");
    // The whole object is compared, so an added or renamed member in the hello fails here as well.
    EXPECT_EQ(*hello, Json::parse(R"({"t":"hello","v":1,"name":"Ann","password":"pw"})"));

    // Before the welcome, only "welcome" and "reject" count; chunks are handled too
    // (here refused: nothing was asked for).
    host_.send({{"t", "chat"}, {"from", 2}, {"text", "early"}});
    host_.send({{"t", "patch"}, {"seq", 1}, {"from", 2}, {"patch", ScenePatch{}.toJson()}});
    host_.send({{"t", "userJoined"}, {"user", {{"id", 5}, {"name", "Eve"}}}});
    host_.sendBytes(encodeChunk({"Content/x.bin", 0, 1, "x"}));
    // A welcome with a member of the wrong type is dropped; the attempt goes on.
    host_.send({{"t", "welcome"}, {"id", 1}, {"seq", "4"}});
    // Has to exist before the wait below, during which waiting client signals are delivered;
    // created later, it could miss an early chat that was wrongly let through.
    QSignalSpy chat(&client_, &CollabClient::chatReceived);
    // Bad entries are skipped one by one without losing the rest. Of the four users, the bare 5
    // and id 0 are dropped, which leaves ids 1 and 3; of the two presence entries, the text "x" is
    // dropped and the one for id 3 is applied.
    host_.welcome(1, keyOfSize(32), true,
                  {{"users", Json::array({5,
                                          {{"id", 1}, {"name", "Ann"}},
                                          {{"id", 0}, {"name", "Nobody"}},
                                          {{"id", 3}, {"name", "Cy"}, {"color", "not a colour"}}})},
                   {"presence", Json::array({"x", {{"id", 3}, {"p", {1, 2, 3}}, {"s", "00000000000000ff"}}})}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return client_.state() == CollabClient::Joined; }, 5000));
    flush();
    EXPECT_EQ(joinedCount_, 1);
    EXPECT_TRUE(patches_.empty());
    EXPECT_EQ(chat.size(), 0);
    EXPECT_TRUE(logged(log_, LogLevel::Warn, "download failed: unexpected file Content/x.bin"));

    const auto& people = client_.participants();
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(people.at(1).name, "Ann");
    EXPECT_EQ(people.at(1).color, QColor(Qt::white)); // no colour given: "#ffffff"
    // A colour that cannot be parsed ends up the same as a missing one.
    EXPECT_EQ(people.at(3).color, QColor(Qt::white));
    EXPECT_TRUE(people.at(3).hasPresence);
    EXPECT_EQ(people.at(3).position, glm::vec3(1, 2, 3));
    EXPECT_EQ(people.at(3).selection, "00000000000000ff");
    // The count in the log is taken after the bad entries were dropped: 2, not the 4 that the
    // welcome listed.
    EXPECT_TRUE(logged(log_, LogLevel::Info, "joined 'Jam' as Ann (2 participants)"));

    // Welcome and reject after joining are ignored.
    host_.welcome(9, keyOfSize(32));
    // Had either message counted, the id would now be 9 or the state Disconnected.
    host_.send({{"t", "reject"}, {"reason", "The session is full."}});
    flush();
    EXPECT_EQ(client_.state(), CollabClient::Joined);
    EXPECT_EQ(client_.id(), 1);
    EXPECT_EQ(joinedCount_, 1);
}

// The reason is optional in a reject. The client supplies its own text, so joinFailed still
// carries something to show.
TEST_F(CollabClientMessageTest, RejectWithoutReasonIsRefused)
{
    connect();
    QSignalSpy failed(&client_, &CollabClient::joinFailed);
    host_.send({{"t", "reject"}});
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(failed.at(0).at(0).toString(), "Refused.");
    EXPECT_EQ(client_.state(), CollabClient::Disconnected);
}

// Feeds presence messages for participant 2 one after another and compares the stored participant
// after each. Members that are missing or malformed leave the previous value in place, while the
// message as a whole still counts as presence.
TEST_F(CollabClientMessageTest, PresenceOfOthers)
{
    join();
    QSignalSpy changed(&client_, &CollabClient::presenceChanged);
    // A reference, not a copy: the client updates this entry in place, so the checks in the loop
    // read the current values. It holds only while participant 2 stays in the session.
    const Participant& bo = client_.participants().at(2);
    // The expected position, forward and selection are the state after the message, including what
    // earlier cases left behind.
    struct Case {
        const char* name;
        Json presence;
        bool emitted;
        bool hasPresence;
        glm::vec3 position;
        glm::vec3 forward;
        QString selection;
    };
    const glm::vec3 origin(0, 0, 0);
    const glm::vec3 ahead(0, 0, -1);
    // The order matters, because state carries over. "valid" stores position (1, 2, 3), and "four
    // numbers" then expects (1, 2, 3) again, since a position needs exactly three numbers. In the
    // last case 1e300 is beyond the range of float and is clamped to its largest finite value
    // instead of becoming infinite.
    const Case cases[] = {
        {"own id", {{"id", 1}, {"p", {1, 1, 1}}}, false, false, origin, ahead, ""},
        {"unknown id", {{"id", 9}, {"p", {1, 1, 1}}}, false, false, origin, ahead, ""},
        {"id of the wrong type", {{"id", "2"}, {"p", {1, 1, 1}}}, false, false, origin, ahead, ""},
        {"two numbers still mark presence", {{"id", 2}, {"p", {1, 2}}}, true, true, origin, ahead, ""},
        {"valid",
         {{"id", 2}, {"p", {1, 2, 3}}, {"f", {1, 0, 0}}, {"s", "abc"}},
         true,
         true,
         {1, 2, 3},
         {1, 0, 0},
         "abc"},
        {"four numbers", {{"id", 2}, {"p", {4, 5, 6, 7}}}, true, true, {1, 2, 3}, {1, 0, 0}, "abc"},
        {"text position, malformed forward, selection not text",
         {{"id", 2}, {"p", "here"}, {"f", {1, "0", 0}}, {"s", 5}},
         true,
         true,
         {1, 2, 3},
         {1, 0, 0},
         "abc"},
        {"huge numbers stay finite",
         {{"id", 2}, {"p", {1e300, -1e300, 0}}},
         true,
         true,
         {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 0},
         {1, 0, 0},
         "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emissions are counted per case, so those of the previous case have to go first.
        changed.clear();
        Json message = c.presence;
        message["t"] = "presence";
        host_.send(message);
        // Needed for the cases that expect no signal: only after the marker is it certain that the
        // message was handled and not merely still on its way.
        flush();
        EXPECT_EQ(changed.size(), c.emitted ? 1 : 0);
        if (c.emitted) {
            EXPECT_EQ(changed.at(0).at(0).toInt(), 2);
        }
        EXPECT_EQ(bo.hasPresence, c.hasPresence);
        EXPECT_EQ(bo.position, c.position);
        EXPECT_EQ(bo.forward, c.forward);
        EXPECT_EQ(bo.selection, c.selection);
    }
}

// Sends one run of valid, invalid and unknown messages in a single joined session and checks the
// combined result after one flush, which also shows that a bad message does not stop the ones
// behind it.
TEST_F(CollabClientMessageTest, MessagesWhileJoined)
{
    join();
    QSignalSpy participants(&client_, &CollabClient::participantsChanged);
    QSignalSpy chat(&client_, &CollabClient::chatReceived);
    QSignalSpy snapshots(&client_, &CollabClient::snapshotReceived);
    QSignalSpy unavailable(&client_, &CollabClient::assetUnavailable);
    QSignalSpy available(&client_, &CollabClient::assetAvailable);

    ScenePatch patch;
    patch.name = "Renamed";
    host_.send({{"t", "patch"}, {"seq", 5}, {"from", 2}, {"patch", patch.toJson()}});
    // The envelope is well formed but the patch is not, so this one is logged as a warning and not
    // emitted; patches_ stays at one entry.
    host_.send({{"t", "patch"}, {"seq", 6}, {"from", 2}, {"patch", "x"}});
    host_.send({{"t", "snapshot"}, {"seq", 6}, {"scene", {{"name", "S"}}}});
    host_.send({{"t", "userJoined"}, {"user", {{"id", 0}, {"name", "Zero"}}}});
    host_.send({{"t", "userJoined"}, {"user", {{"id", 3}, {"name", "Cy"}, {"color", "#7bd88f"}}}});
    host_.send({{"t", "userLeft"}, {"id", 9}});
    host_.send({{"t", "userLeft"}, {"id", 2}});
    host_.send({{"t", "chat"}, {"from", 3}, {"text", std::string(600, 'x')}});
    host_.send({{"t", "assetMissing"}, {"path", "Content/a.png"}});
    host_.send({{"t", "assetAvailable"}, {"path", "Content/b.png"}});
    // An unknown type is passed over without ending the session, since the flush that follows
    // still gets its answer.
    host_.send({{"t", "somethingNew"}});
    flush();

    ASSERT_EQ(patches_.size(), 1u);
    EXPECT_EQ(patches_[0].patch, patch);
    EXPECT_EQ(patches_[0].from, 2);
    EXPECT_EQ(patches_[0].seq, 5u);
    EXPECT_NE(log_.count(LogLevel::Warn, "Collab"), 0u);
    const auto warnings = log_.texts(LogLevel::Warn, "Collab");
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(),
                            [](const std::string& w) { return w.starts_with("invalid change from the host: "); }));
    EXPECT_EQ(snapshots.size(), 1);
    // userJoined id 0 ignored; userJoined 3, userLeft of an unknown id and of Bo.
    EXPECT_EQ(participants.size(), 3);
    // Ids 1 and 2 were there after joining; 3 came and 2 left, so 1 and 3 remain.
    ASSERT_EQ(client_.participants().size(), 2u);
    EXPECT_EQ(client_.participants().at(3).name, "Cy");
    ASSERT_EQ(chat.size(), 1);
    EXPECT_EQ(chat.at(0).at(0).toInt(), 3);
    // The host sent 600 characters; incoming chat is cut to 500, the same limit that applies to
    // outgoing chat.
    EXPECT_EQ(chat.at(0).at(1).toString().size(), 500);
    ASSERT_EQ(unavailable.size(), 1);
    EXPECT_EQ(unavailable.at(0).at(0).toString(), "Content/a.png");
    ASSERT_EQ(available.size(), 1);
    EXPECT_EQ(available.at(0).at(0).toString(), "Content/b.png");
}

// Each message has a known type but one member of the wrong JSON type. Such a message is dropped
// as a whole, with no signal and no reply, and the session goes on.
TEST_F(CollabClientMessageTest, MembersOfTheWrongTypeAreDropped)
{
    join();
    QSignalSpy participants(&client_, &CollabClient::participantsChanged);
    QSignalSpy chat(&client_, &CollabClient::chatReceived);
    QSignalSpy snapshots(&client_, &CollabClient::snapshotReceived);
    QSignalSpy info(&client_, &CollabClient::connectionInfoChanged);
    QSignalSpy available(&client_, &CollabClient::assetAvailable);
    const Json hostile[] = {
        {{"t", "patch"}, {"seq", "1"}, {"from", 2}, {"patch", ScenePatch{}.toJson()}},
        {{"t", "patch"}, {"seq", 1}, {"from", 2.5}, {"patch", ScenePatch{}.toJson()}},
        {{"t", "snapshot"}, {"seq", 1}, {"scene", Json::array()}},
        {{"t", "digest"}, {"seq", 1}, {"digest", 5}},
        {{"t", "userJoined"}, {"user", "Cy"}},
        {{"t", "userJoined"}, {"user", {{"id", 3}, {"name", 5}}}},
        {{"t", "userLeft"}, {"id", "2"}},
        {{"t", "chat"}, {"from", 2}, {"text", Json::object()}},
        {{"t", "assetAvailable"}, {"path", 1}},
        {{"t", "assetGet"}, {"path", Json::array()}},
        {{"t", "pong"}, {"time", "now"}},
    };
    for (const Json& message : hostile) {
        host_.send(message);
    }
    flush();
    EXPECT_TRUE(patches_.empty());
    EXPECT_EQ(participants.size(), 0);
    EXPECT_EQ(chat.size(), 0);
    EXPECT_EQ(snapshots.size(), 0);
    EXPECT_EQ(available.size(), 0);
    // A "time" that is not a number gives no latency at all, unlike a missing "time", which is
    // accepted.
    EXPECT_FALSE(client_.latencyMs().has_value());
    EXPECT_EQ(client_.participants().size(), 2u);
    // The malformed request is not even answered, whereas a request with a text path that cannot
    // be served gets an "assetMissing".
    EXPECT_FALSE(host_.inbox.receives("assetMissing", 0));
    EXPECT_EQ(client_.state(), CollabClient::Joined);
}

// Uses its own client instead of the fixture's, so that a timer can be started before the client
// exists.
TEST_F(CollabClientMessageTest, LatencyFromPong)
{
    // Started before the client is constructed, so its elapsed time is an upper bound for any
    // clock inside the client and for any latency derived from it.
    QElapsedTimer sinceConstruction;
    sinceConstruction.start();
    CollabClient client;
    QObject::connect(&client, &CollabClient::joined, [] {});
    client.connectTo(host_.address(), "Ann", {});
    ASSERT_TRUE(host_.waitHello());
    host_.welcome(1, keyOfSize(32), false);
    const auto ping = host_.inbox.take("ping");
    ASSERT_TRUE(ping.has_value());
    ASSERT_TRUE((*ping)["time"].is_number_float());

    QSignalSpy info(&client, &CollabClient::connectionInfoChanged);
    // The client's own time value is returned unchanged; the latency is the client's clock now
    // minus that value.
    host_.send({{"t", "pong"}, {"time", (*ping)["time"]}});
    ASSERT_TRUE(info.wait(5000));
    ASSERT_TRUE(client.latencyMs().has_value());
    EXPECT_GE(*client.latencyMs(), 0);
    EXPECT_LE(*client.latencyMs(), sinceConstruction.elapsed());

    // Without "time" the latency is the ping clock itself.
    QTest::qWait(30);
    host_.send({{"t", "pong"}});
    ASSERT_TRUE(info.wait(5000));
    // At least 30 ms have passed on the ping clock during the wait above, so a value taken from
    // the clock itself cannot be lower.
    EXPECT_GE(*client.latencyMs(), 30);
    EXPECT_LE(*client.latencyMs(), sinceConstruction.elapsed());
}

// Follows presence through a full cycle: TCP at first, datagrams once one from the host opens,
// then TCP again after silence. Each switch is announced to the host with "presenceMode".
TEST_F(CollabClientMessageTest, PresenceMovesToDatagramsWhileTheyArriveAndBack)
{
    // Both intervals are set before joining. The heartbeat also checks for liveness, so a short
    // one makes the switch back follow soon after the 3000 ms have run out.
    CollabClientTesting::setHeartbeatInterval(client_, 50);
    // Long enough that the checks between the host's datagram and the next presence sent
    // by datagram fit in, on a loaded machine too.
    CollabClientTesting::setUdpLiveness(client_, 3000);
    QSignalSpy info(&client_, &CollabClient::connectionInfoChanged);
    join();
    // The host has to learn the client's port from the client before its own datagrams have
    // anywhere to go.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host_.knowsClientUdpPort(); }, 5000));
    const auto firstHello = host_.datagrams.take("hello");
    const auto secondHello = host_.datagrams.take("hello");
    ASSERT_TRUE(firstHello && secondHello);
    // The number "n" grows from one datagram to the next, which is what lets a receiver recognise
    // a replay.
    EXPECT_LT((*firstHello)["n"].get<std::uint64_t>(), (*secondHello)["n"].get<std::uint64_t>());

    // No datagram from the host yet: presence goes over TCP, nothing announced.
    EXPECT_FALSE(client_.udpActive());
    client_.sendPresence({1, 2, 3}, {0, 0, -1}, "sel");
    const auto overTcp = host_.inbox.take("presence");
    ASSERT_TRUE(overTcp.has_value());
    EXPECT_EQ(*overTcp, Json::parse(R"({"t":"presence","p":[1.0,2.0,3.0],"f":[0.0,0.0,-1.0],"s":"sel"})"));
    EXPECT_EQ(host_.inbox.count("presenceMode"), 0u);

    // A datagram that does not open is no sign of life.
    host_.sendRawDatagram(sealDatagram({{"t", "udpAck"}, {"n", 1}}, 1, keyOfSize(32).replace(0, 1, "x")));
    EXPECT_FALSE(host_.inbox.receives("presenceMode", 300));

    // The first one that opens switches at once.
    host_.sendDatagram({{"t", "udpAck"}, {"n", 1}});
    const auto on = host_.inbox.take("presenceMode", 5000);
    ASSERT_TRUE(on.has_value());
    EXPECT_EQ((*on)["udp"], true);
    // The client's thread told the host before its state and signal reached this one.
    ASSERT_NO_FATAL_FAILURE(flush());
    EXPECT_TRUE(logged(log_, LogLevel::Info, "presence via UDP"));
    EXPECT_TRUE(client_.udpActive());
    EXPECT_GE(info.size(), 1);
    client_.sendPresence({4, 5, 6}, {0, 0, -1}, {});
    const auto byDatagram = host_.datagrams.take("presence", 5000);
    ASSERT_TRUE(byDatagram.has_value());
    EXPECT_EQ((*byDatagram)["p"], Json::parse("[4.0,5.0,6.0]"));
    // Presence takes one path at a time; once sent by datagram it must not also appear on the TCP
    // stream.
    EXPECT_FALSE(host_.inbox.receives("presence", 0));

    // A replayed host datagram is ignored; a newer one is applied.
    QSignalSpy presence(&client_, &CollabClient::presenceChanged);
    // Number 1 was already used by the "udpAck" above. The numbers are shared by all types of host
    // datagram, so this one is old although it is the first presence.
    host_.sendDatagram({{"t", "presence"}, {"id", 2}, {"p", {7, 7, 7}}, {"n", 1}});
    host_.sendDatagram({{"t", "presence"}, {"id", 2}, {"p", {8, 8, 8}}, {"n", 2}});
    // The wait comes before the flush because the marker travels by TCP and says nothing about
    // datagrams. With the newer one applied, the flush then lets a wrong second signal show up.
    ASSERT_TRUE(presence.wait(5000));
    ASSERT_NO_FATAL_FAILURE(flush());
    EXPECT_EQ(presence.size(), 1);
    EXPECT_EQ(client_.participants().at(2).position, glm::vec3(8, 8, 8));

    // Without datagrams for the liveness period the next heartbeat switches back.
    const auto off = host_.inbox.take("presenceMode", 30'000);
    ASSERT_TRUE(off.has_value());
    EXPECT_EQ((*off)["udp"], false);
    ASSERT_NO_FATAL_FAILURE(flush());
    EXPECT_TRUE(logged(log_, LogLevel::Info, "presence via TCP"));
    EXPECT_FALSE(client_.udpActive());
}

// UDP needs both a key of exactly 32 bytes and a host that offers it. The first two cases miss the
// key length by one on either side; the third has a good key but no offer. Joining and presence
// over TCP work in all three.
TEST_F(CollabClientMessageTest, WithoutAUsableKeyPresenceStaysOnTcp)
{
    struct Case {
        const char* name;
        QByteArray key;
        bool udp;
    };
    const Case cases[] = {
        {"31-byte key", keyOfSize(31), true},
        {"33-byte key", keyOfSize(33), true},
        {"host without UDP", keyOfSize(32), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh host and client, so no port, socket or message from the previous
        // case can affect the counts.
        test::ScriptedHost host;
        CollabClient client;
        CollabClientTesting::setHeartbeatInterval(client, 30);
        client.connectTo(host.address(), "Ann", {});
        ASSERT_TRUE(host.waitHello());
        host.welcome(1, c.key, c.udp);
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.state() == CollabClient::Joined; }, 5000));
        EXPECT_FALSE(CollabClientTesting::hasUdpSocket(client));
        client.sendPresence({1, 2, 3}, {0, 0, -1}, {});
        EXPECT_TRUE(host.inbox.take("presence").has_value());
        // Leaves time for about six heartbeats of 30 ms, so a datagram or mode change sent from a
        // heartbeat would be noticed.
        QTest::qWait(200);
        EXPECT_EQ(host.inbox.count("presenceMode"), 0u);
        EXPECT_FALSE(host.knowsClientUdpPort());
        EXPECT_FALSE(client.udpActive());
    }
}

// Covers both directions: serving files from the project folder to the host, and requesting,
// storing and giving up downloads.
TEST_F(CollabClientMessageTest, AssetsBothWays)
{
    test::AssetTestProject project;
    project.write("Content/served.bin", test::randomBytes(1000));
    client_.setProjectRoot(project.root());
    join();
    QSignalSpy received(&client_, &CollabClient::assetReceived);

    // Serving the host.
    host_.send({{"t", "assetGet"}, {"path", "Content/served.bin"}});
    host_.send({{"t", "assetGet"}, {"path", "Content/absent.bin"}});
    host_.send({{"t", "assetGet"}, {"path", "Scripts/Game.cpp"}});
    // The absent file and the path outside Content are both answered with "assetMissing", which
    // makes two.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host_.inbox.count("assetMissing") == 2; }, 5000));
    // Waited for separately, as the file data may arrive after both refusals.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host_.chunks.empty(); }, 5000));
    EXPECT_EQ(host_.chunks[0].path, "Content/served.bin");
    EXPECT_EQ(host_.chunks[0].data, project.read("Content/served.bin"));

    // Asking: unsafe and repeated paths send nothing.
    for (const QString& path :
         {QStringLiteral("Content/wanted.bin"), QStringLiteral("Content/wanted.bin"),
          QStringLiteral("Content/../x.bin"), QStringLiteral("Scripts/a.lua"), QStringLiteral("Content/partial.bin")}) {
        // Of the five requests two go out. The second "wanted" is already pending,
        // "Content/../x.bin" climbs out of Content, and "Scripts/a.lua" was never inside it.
        client_.requestAsset(path);
    }
    flush();
    const auto first = host_.inbox.take("assetGet");
    const auto second = host_.inbox.take("assetGet");
    ASSERT_TRUE(first && second);
    EXPECT_EQ((*first)["path"], "Content/wanted.bin");
    EXPECT_EQ((*second)["path"], "Content/partial.bin");
    EXPECT_FALSE(host_.inbox.receives("assetGet", 100));

    // Three bytes at offset 0 of a total of 3 complete the file in one chunk, so it is stored and
    // announced at once.
    host_.sendBytes(encodeChunk({"Content/wanted.bin", 0, 3, "abc"}));
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.at(0).at(0).toString(), "Content/wanted.bin");
    EXPECT_EQ(project.read("Content/wanted.bin"), "abc");

    // A download the host gives up on leaves no partial file.
    host_.sendBytes(encodeChunk({"Content/partial.bin", 0, 10, "abc"}));
    flush();
    EXPECT_TRUE(project.partExists("Content/partial.bin"));
    host_.send({{"t", "assetMissing"}, {"path", "Content/partial.bin"}});
    flush();
    EXPECT_FALSE(project.partExists("Content/partial.bin"));
}

// What is sent before joining is dropped, not queued for later.
TEST_F(CollabClientMessageTest, OutgoingMessagesOnlyWhileJoined)
{
    client_.sendChat("before");
    client_.sendPresence({}, {}, {});
    join();
    client_.sendChat("   ");
    // Trimming comes before cutting. The text is 2 spaces, 600 letters and 2 spaces; trimmed and
    // then cut it gives 500 letters, while cutting first would leave only 498 after the trim.
    client_.sendChat(QStringLiteral("  %1  ").arg(QString(600, 'y')));
    ScenePatch patch;
    patch.name = "N";
    client_.sendPatch(patch);
    client_.requestResync();
    const auto chat = host_.inbox.take("chat");
    ASSERT_TRUE(chat.has_value());
    // Also shows that neither "before" nor the blank chat was sent, as either would have reached
    // the host ahead of this one.
    EXPECT_EQ((*chat)["text"].get<std::string>(), std::string(500, 'y'));
    EXPECT_EQ(host_.inbox.count("chat"), 0u);
    const auto sent = host_.inbox.take("patch");
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ((*sent)["patch"], patch.toJson());
    // The resync was sent last, so once it is here, anything sent earlier on the stream has
    // arrived too and the count below is final.
    EXPECT_TRUE(host_.inbox.take("resync").has_value());
    EXPECT_EQ(host_.inbox.count("presence"), 0u);
}

// Before leaving, the owner may wait for the host to echo what it sent: at once when
// nothing waits, not while an echo is missing (another participant's patch is none),
// and never once the session ended.
TEST_F(CollabClientMessageTest, WaitingForEchoesCountsTheOwnPatchesTheHostSentBack)
{
    // The short limit is for waits expected to run out, since they take their full time; the
    // generous one is for calls that should return early.
    constexpr std::chrono::milliseconds kMissing{200};
    constexpr std::chrono::milliseconds kGenerous{10'000};
    EXPECT_FALSE(client_.waitForEchoes(kGenerous));
    join();
    EXPECT_TRUE(client_.waitForEchoes(kGenerous));

    ScenePatch patch;
    patch.name = "N";
    client_.sendPatch(patch);
    // Two identical patches still need two echoes: the echoes are counted, so one cannot stand for
    // both.
    client_.sendPatch(patch);
    ASSERT_TRUE(host_.inbox.take("patch").has_value());
    ASSERT_TRUE(host_.inbox.take("patch").has_value());
    EXPECT_FALSE(client_.waitForEchoes(kMissing));
    // Sent under the client's own id 1, this lowers the missing echoes from two to one. The next
    // patch comes from participant 2 and leaves the count at one, although its content is the
    // same.
    host_.send({{"t", "patch"}, {"seq", 1}, {"from", 1}, {"patch", patch.toJson()}});
    host_.send({{"t", "patch"}, {"seq", 2}, {"from", 2}, {"patch", patch.toJson()}});
    flush();
    EXPECT_FALSE(client_.waitForEchoes(kMissing));
    host_.send({{"t", "patch"}, {"seq", 3}, {"from", 1}, {"patch", patch.toJson()}});
    flush();
    EXPECT_TRUE(client_.waitForEchoes(kGenerous));

    // Leaves one echo outstanding when the host closes, so the wait below has something it could
    // still be waiting for.
    client_.sendPatch(patch);
    ASSERT_TRUE(host_.inbox.take("patch").has_value());
    host_.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client_.state() == CollabClient::Disconnected; }, 5000));
    EXPECT_FALSE(client_.waitForEchoes(kGenerous));
}

TEST_F(CollabClientMessageTest, ConnectingWhileJoinedLeavesFirst)
{
    join();
    // One list for both signals, because their relative order is part of what is checked.
    std::vector<std::string> events;
    QObject::connect(&client_, &CollabClient::left,
                     [&](const QString& reason) { events.push_back("left: " + reason.toStdString()); });
    // Reads the size during the emission, which shows that the list is already empty when the
    // change is announced.
    QObject::connect(&client_, &CollabClient::participantsChanged,
                     [&] { events.push_back("participants " + std::to_string(client_.participants().size())); });
    // waitHello() leaves the hello in the inbox, so without this the first join's hello could
    // satisfy the wait for the second.
    host_.inbox.clear();
    client_.connectTo(host_.address(), "Ann", "pw");
    // Checked without any wait: connectTo() has ended the old session and emitted both signals by
    // the time it returns.
    EXPECT_EQ(events, (std::vector<std::string>{"participants 0", "left: You left the session."}));
    EXPECT_EQ(client_.state(), CollabClient::Connecting);
    EXPECT_TRUE(host_.waitHello());
    EXPECT_TRUE(logged(log_, LogLevel::Info, "left the session: You left the session."));

    // The host closing the connection ends the session with its own text.
    host_.welcome(1, keyOfSize(32));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client_.state() == CollabClient::Joined; }, 5000));
    host_.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client_.state() == CollabClient::Disconnected; }, 5000));
    EXPECT_EQ(events.back(), "left: The host closed the session.");
}

// A broken frame ends the session, unlike a readable message with bad members, which is merely
// dropped.
TEST_F(CollabClientMessageTest, MalformedStreamIsAProtocolError)
{
    join();
    QSignalSpy left(&client_, &CollabClient::left);
    host_.sendBytes(encodeFrame(7, "x"));
    ASSERT_TRUE(left.wait(5000));
    EXPECT_EQ(left.at(0).at(0).toString(), "Protocol error: malformed frame");
}

} // namespace orvane::collab::message_tests
