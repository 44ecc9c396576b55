#include <orvane/collab/SessionProtocol.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <QHostAddress>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "session/AdmissionThrottle.h"
#include "session/ConnectionRate.h"
#include "session/MessageMembers.h"
#include "session/OwnJoinCatchUp.h"

namespace orvane::collab {
namespace {

using Json = nlohmann::json;

TEST(MessageMembers, TextMembersAsUtf16)
{
    const Json message = Json::parse(R"({"text":"hé","list":[1]})");
    EXPECT_EQ(stringMember(message, "text"), QString::fromUtf8("hé"));
    EXPECT_EQ(stringMember(message, "missing", "Guest"), QString("Guest"));
    EXPECT_EQ(stringMember(message, "list"), std::nullopt);
    EXPECT_EQ(stringMember(Json(), "name"), QString());
}

TEST(SessionProtocol, ReasonsAndColors)
{
    EXPECT_EQ(versionMismatchReason(), "This session uses a different Orvane version (protocol 1).");
    EXPECT_EQ(wrongPasswordReason(), "Wrong session password.");
    EXPECT_EQ(sessionFullReason(), "The session is full.");
    EXPECT_EQ(participantColor(1), "#f2a03d");
    EXPECT_EQ(participantColor(2), "#4fb3ff");
    EXPECT_EQ(participantColor(3), "#7bd88f");
    EXPECT_EQ(participantColor(8), "#ff8c66");
    EXPECT_EQ(participantColor(9), "#f2a03d");
    EXPECT_EQ(participantColor(17), "#f2a03d");
}

TEST(SessionProtocol, PresenceCheckAndStrip)
{
    struct Case {
        const char* name;
        Json presence;
        bool acceptable;
        Json stored;
    };
    const Case cases[] = {
        {"all three, extra members dropped",
         Json::parse(R"({"t":"presence","p":[1,2.5,-3],"f":[0,0,1],"s":"Cube","x":1,"id":99})"), true,
         Json::parse(R"({"p":[1,2.5,-3],"f":[0,0,1],"s":"Cube"})")},
        {"only s", Json::parse(R"({"s":""})"), true, Json::parse(R"({"s":""})")},
        {"nothing", Json::object(), true, Json::object()},
        {"not an object", Json::array({1, 2, 3}), true, Json::object()},
        {"p of two numbers", Json::parse(R"({"p":[1,2]})"), false, Json::parse(R"({"p":[1,2]})")},
        {"p of four numbers", Json::parse(R"({"p":[1,2,3,4]})"), false, Json::parse(R"({"p":[1,2,3,4]})")},
        {"f with a string", Json::parse(R"({"f":[1,"2",3]})"), false, Json::parse(R"({"f":[1,"2",3]})")},
        {"p not an array", Json::parse(R"({"p":"abc"})"), false, Json::parse(R"({"p":"abc"})")},
        {"s not a string", Json::parse(R"({"s":5})"), false, Json::parse(R"({"s":5})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(presenceAcceptable(c.presence), c.acceptable);
        EXPECT_EQ(storedPresence(c.presence), c.stored);
    }
}

TEST(SessionProtocol, ChatAndPassword)
{
    EXPECT_EQ(relayedChatText("  hello  "), "hello");
    EXPECT_EQ(relayedChatText("   "), "");
    EXPECT_EQ(relayedChatText(QString(600, u'x')), QString(500, u'x'));
    // Cut first, then trimmed: trailing spaces inside the first 500 units go.
    EXPECT_EQ(relayedChatText(QString(498, u'x') + "   yz"), QString(498, u'x'));

    EXPECT_TRUE(sessionPasswordMatches("s3cret", "s3cret"));
    EXPECT_TRUE(sessionPasswordMatches(QString::fromUtf8("pässwört"), QString::fromUtf8("pässwört")));
    EXPECT_FALSE(sessionPasswordMatches("s3cret", "S3cret"));
    EXPECT_FALSE(sessionPasswordMatches("s3cret", "s3cret "));
    EXPECT_FALSE(sessionPasswordMatches("s3cret", ""));
}

TEST(AdmissionThrottle, DelaysGuessesAfterFiveWrongPasswords)
{
    using namespace std::chrono_literals;
    AdmissionThrottle throttle;
    const QHostAddress guesser("192.0.2.7");
    const QHostAddress other("192.0.2.8");
    auto now = AdmissionThrottle::Clock::time_point{} + 1h;

    const std::chrono::milliseconds expected[] = {0ms, 0ms, 0ms, 0ms, 0ms, 1s, 2s, 4s, 8s, 16s, 30s, 30s};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(throttle.wrongPassword(guesser, now), expected[i]);
        now += 1s;
    }
    // Another address and the same one mapped into IPv6.
    EXPECT_EQ(throttle.wrongPassword(other, now), 0ms);
    EXPECT_EQ(throttle.wrongPassword(QHostAddress("::ffff:192.0.2.7"), now), 30s);

    // A right password resets the count.
    throttle.admitted(guesser);
    EXPECT_EQ(throttle.wrongPassword(guesser, now), 0ms);

    // Ten idle minutes expire a count.
    for (int i = 0; i < 6; ++i) {
        throttle.wrongPassword(other, now);
    }
    now += AdmissionThrottle::kExpiry;
    EXPECT_EQ(throttle.wrongPassword(other, now), 0ms);
}

TEST(AdmissionThrottle, CountsOneIpv6NetworkAsOneSource)
{
    using namespace std::chrono_literals;
    AdmissionThrottle throttle;
    auto now = AdmissionThrottle::Clock::time_point{} + 1h;
    // Every guess from a fresh address of one /64 counts against that /64.
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(throttle.wrongPassword(QHostAddress(QStringLiteral("2001:db8:1:2::%1").arg(i)), now), 0ms);
    }
    EXPECT_EQ(throttle.wrongPassword(QHostAddress("2001:db8:1:2:ffff:ffff:ffff:ffff"), now), 1s);
    EXPECT_EQ(throttle.wrongPassword(QHostAddress("2001:db8:1:2:8000::"), now), 2s);
    // The neighbouring /64 and IPv4 addresses are sources of their own.
    EXPECT_EQ(throttle.wrongPassword(QHostAddress("2001:db8:1:3::1"), now), 0ms);
    for (int i = 0; i < 5; ++i) {
        throttle.wrongPassword(QHostAddress("192.0.2.1"), now);
    }
    EXPECT_EQ(throttle.wrongPassword(QHostAddress("192.0.2.2"), now), 0ms);
    EXPECT_EQ(throttle.addressCount(), 4u);
    // A right password from any address of the /64 resets it.
    throttle.admitted(QHostAddress("2001:db8:1:2::abcd"));
    EXPECT_EQ(throttle.wrongPassword(QHostAddress("2001:db8:1:2::1"), now), 0ms);
}

TEST(AdmissionThrottle, RemembersABoundedNumberOfAddresses)
{
    AdmissionThrottle throttle;
    auto now = AdmissionThrottle::Clock::time_point{} + std::chrono::hours(1);
    const QHostAddress first("10.0.0.1");
    for (int i = 0; i < 6; ++i) {
        throttle.wrongPassword(first, now);
    }
    for (quint32 i = 0; i < 5000; ++i) {
        now += std::chrono::milliseconds(1);
        throttle.wrongPassword(QHostAddress(0x0B000000u + i), now);
    }
    EXPECT_EQ(throttle.addressCount(), AdmissionThrottle::kMaxAddresses);
    // The longest idle address was forgotten first.
    EXPECT_EQ(throttle.wrongPassword(first, now), std::chrono::milliseconds(0));
}

} // namespace
TEST(ConnectionRate, ABurstOfChargesThenOnePerRefillPerSource)
{
    using namespace std::chrono_literals;
    ConnectionRate rate;
    auto now = ConnectionRate::Clock::time_point{} + 1h;
    // Asking costs nothing: only what is charged empties the bucket.
    for (int i = 0; i < 2 * ConnectionRate::kBurst; ++i) {
        EXPECT_TRUE(rate.allows("192.0.2.7", now));
    }
    for (int i = 0; i < ConnectionRate::kBurst; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(rate.allows("192.0.2.7", now));
        rate.charge("192.0.2.7", now);
    }
    EXPECT_FALSE(rate.allows("192.0.2.7", now));
    EXPECT_TRUE(rate.allows("192.0.2.8", now)); // another source is not slowed

    // One more connection each refill.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        now += ConnectionRate::kRefill;
        EXPECT_TRUE(rate.allows("192.0.2.7", now));
        rate.charge("192.0.2.7", now);
        EXPECT_FALSE(rate.allows("192.0.2.7", now + ConnectionRate::kRefill / 2));
    }

    // Handshakes started together are all charged: the source waits them off, and
    // is told until when.
    for (int i = 0; i < 3; ++i) {
        rate.charge("192.0.2.7", now);
    }
    EXPECT_FALSE(rate.allows("192.0.2.7", now + 3 * ConnectionRate::kRefill));
    EXPECT_TRUE(rate.allows("192.0.2.7", now + 4 * ConnectionRate::kRefill));
    EXPECT_EQ(rate.allowedFrom("192.0.2.7", now), now + 4 * ConnectionRate::kRefill);
    EXPECT_EQ(rate.allowedFrom("192.0.2.8", now), now);

    // A charge given back (a joiner's) shortens the wait by one refill; one given back
    // to a source that has refilled changes nothing.
    rate.refund("192.0.2.7", now);
    EXPECT_EQ(rate.allowedFrom("192.0.2.7", now), now + 3 * ConnectionRate::kRefill);
    rate.refund("192.0.2.8", now);
    EXPECT_EQ(rate.allowedFrom("192.0.2.8", now), now);
    EXPECT_EQ(rate.sourceCount(), 1u);

    // A bucket left alone fills again, and its source is forgotten.
    now += 2 * ConnectionRate::kBurst * ConnectionRate::kRefill;
    rate.charge("192.0.2.9", now);
    EXPECT_EQ(rate.sourceCount(), 1u);
    EXPECT_TRUE(rate.allows("192.0.2.7", now));
}

TEST(ConnectionRate, RemembersABoundedNumberOfSources)
{
    using namespace std::chrono_literals;
    ConnectionRate rate;
    const auto now = ConnectionRate::Clock::time_point{} + 1h;
    for (std::size_t i = 0; i < 2 * ConnectionRate::kMaxSources; ++i) {
        rate.charge(QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256), now);
    }
    EXPECT_EQ(rate.sourceCount(), ConnectionRate::kMaxSources);
}

// What the own join missed while held back comes down to its net effect, in order:
// who left, who joined (and is still here), everyone's latest presence, the last
// chat lines, the files that arrived once each. What the snapshot replaces goes;
// answers to its own requests and the echoes of its own changes are never held.
TEST(OwnJoinCatchUp, HoldsTheNetEffectOfWhatTheOwnJoinMissed)
{
    const auto user = [](int id) { return Json{{"t", "userJoined"}, {"user", {{"id", id}, {"name", "P"}}}}; };
    const auto left = [](int id) { return Json{{"t", "userLeft"}, {"id", id}}; };
    const auto presence = [](int id, int x) { return Json{{"t", "presence"}, {"id", id}, {"p", {x, 0, 0}}}; };
    const auto chat = [](int n) { return Json{{"t", "chat"}, {"from", 2}, {"text", std::to_string(n)}}; };
    const auto file = [](const char* path) { return Json{{"t", "assetAvailable"}, {"path", path}}; };

    constexpr int kOwn = 1;
    OwnJoinCatchUp catchUp;
    catchUp.fallBehind();
    const Json held[] = {
        {{"t", "patch"}, {"seq", 1}, {"from", 2}, {"patch", Json::object()}},
        {{"t", "digest"}, {"seq", 1}, {"digest", "x"}},
        {{"t", "snapshot"}, {"seq", 1}, {"scene", Json::object()}},
        presence(2, 1),
        user(5),
        presence(5, 1),
        left(3), // known before
        user(6),
        left(6), // came and went meanwhile
        presence(2, 2),
        file("Content/a.png"),
        file("Content/a.png"),
    };
    for (const Json& message : held) {
        SCOPED_TRACE(message.dump());
        EXPECT_TRUE(catchUp.hold(message, kOwn));
    }
    for (int n = 0; n < static_cast<int>(OwnJoinCatchUp::kChatLines) + 10; ++n) {
        EXPECT_TRUE(catchUp.hold(chat(n), kOwn));
    }
    for (const Json& answer : {Json{{"t", "pong"}, {"time", 1.0}}, Json{{"t", "assetGet"}, {"path", "Content/b"}},
                               Json{{"t", "assetMissing"}, {"path", "Content/c"}},
                               Json{{"t", "patch"}, {"seq", 2}, {"from", kOwn}, {"patch", Json::object()}}}) {
        SCOPED_TRACE(answer.dump());
        EXPECT_FALSE(catchUp.hold(answer, kOwn));
    }

    std::vector<Json> expected = {left(3), user(5), presence(2, 2), presence(5, 1)};
    for (int n = 10; n < static_cast<int>(OwnJoinCatchUp::kChatLines) + 10; ++n) {
        expected.push_back(chat(n));
    }
    expected.push_back(file("Content/a.png"));
    EXPECT_EQ(catchUp.catchUp(), expected);
    EXPECT_FALSE(catchUp.behind());
    EXPECT_EQ(catchUp.catchUp(), std::vector<Json>());
}

} // namespace orvane::collab
