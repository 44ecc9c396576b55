/*
 * Checks that address text typed or pasted by a user becomes a host, port and optional
 * fingerprint, and that formatted addresses read back unchanged. Parsing is tolerant about
 * schemes, spaces and trailing slashes but strict about port and fingerprint.
 */
#include <orvane/collab/Address.h>

#include <optional>
#include <ostream>

#include <gtest/gtest.h>

namespace orvane::collab {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Address
// and outside the unnamed one.
void PrintTo(const Address& address, std::ostream* out)
{
    *out << formatAddress(address).toStdString();
}

namespace {

const QByteArray kFingerprint = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

TEST(Address, Parse)
{
    // The same digits as kFingerprint; parsing must remove the colons and lower the case to arrive
    // at that value.
    const QString upperWithColons =
        "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF";
    struct Case {
        const char* name;
        QString text;
        std::optional<Address> expected;
    };
    // A missing or empty port becomes 7777, while 0 and 65536 are refused. Without brackets,
    // several colons mean a bare IPv6 host, so the 2 in "fe80::1:2" is no port. A fingerprint
    // needs exactly 64 hex digits once colons and spaces are gone; U+0660 is a digit in Unicode
    // but not a hex digit here.
    const Case cases[] = {
        {"bare host", "example.org", Address{"example.org", 7777, {}}},
        {"port, slash and spaces", "  example.org:9000/  ", Address{"example.org", 9000, {}}},
        {"several slashes", "example.org:9000///", Address{"example.org", 9000, {}}},
        {"scheme in capitals", "ORVANE://host:1234", Address{"host", 1234, {}}},
        {"tcp scheme", "tcp://host:1234", Address{"host", 1234, {}}},
        {"both schemes", "orvane://TCP://host:1234", Address{"host", 1234, {}}},
        {"bracketed IPv6 with port", "[::1]:8000", Address{"::1", 8000, {}}},
        {"bracketed IPv6 alone", "[::1]", Address{"::1", 7777, {}}},
        {"bare IPv6", "fe80::1:2", Address{"fe80::1:2", 7777, {}}},
        {"IPv6 without closing bracket", "[::1:8000", std::nullopt},
        {"IPv6 followed by other text", "[::1]x8000", std::nullopt},
        {"empty brackets", "[]:8000", std::nullopt},
        {"port 0", "host:0", std::nullopt},
        {"port 65535", "host:65535", Address{"host", 65535, {}}},
        {"port 65536", "host:65536", std::nullopt},
        {"huge port", "host:99999999999999999999", std::nullopt},
        {"port with a sign", "host:+80", std::nullopt},
        {"port not digits", "host:http", std::nullopt},
        {"empty port", "host:", Address{"host", 7777, {}}},
        {"fingerprint", "host:1#" + kFingerprint, Address{"host", 1, kFingerprint}},
        {"fingerprint upper case with colons", "host#" + upperWithColons, Address{"host", 7777, kFingerprint}},
        {"fingerprint with spaces", "host#" + QString::fromLatin1(kFingerprint).insert(8, "  "),
         Address{"host", 7777, kFingerprint}},
        {"63 digits", "host#" + QString::fromLatin1(kFingerprint.left(63)), std::nullopt},
        {"65 digits", "host#" + QString::fromLatin1(kFingerprint) + "0", std::nullopt},
        {"not a hex digit", "host#" + QString::fromLatin1(kFingerprint.left(63)) + "g", std::nullopt},
        {"non-Latin-1 in fingerprint", "host#" + QString::fromLatin1(kFingerprint.left(63)) + QChar(0x0660),
         std::nullopt},
        {"empty", "", std::nullopt},
        {"white space only", " \t ", std::nullopt},
        {"fingerprint only", "#" + kFingerprint, std::nullopt},
        {"scheme only", "orvane://", std::nullopt},
        {"host with a space", "my host:7777", std::nullopt},
        {"colon only", ":7777", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseAddress(c.text), c.expected);
    }
}

TEST(Address, FormatAndShare)
{
    // The default port is written out too, and an IPv6 host gets brackets so that its own colons
    // cannot be confused with the one before the port.
    EXPECT_EQ(formatAddress({"example.org", 7777, {}}), "example.org:7777");
    EXPECT_EQ(formatAddress({"::1", 8000, {}}), "[::1]:8000");
    EXPECT_EQ(formatAddress({"10.0.0.2", 9000, kFingerprint}), "10.0.0.2:9000#" + kFingerprint);

    // Round trips through the shared form, with and without a fingerprint. The IPv6 case with port
    // 1 would read back as a longer host if the brackets were lost.
    for (const Address& address : {Address{"192.168.1.20", 7777, kFingerprint}, Address{"fe80::1", 1, kFingerprint},
                                   Address{"relay.example.net", 41234, {}}}) {
        SCOPED_TRACE(formatAddress(address).toStdString());
        const QString shared = shareAddress(address.host, address.port, address.fingerprint);
        EXPECT_TRUE(shared.startsWith("orvane://"));
        EXPECT_EQ(parseAddress(shared), address);
    }
}

} // namespace
} // namespace orvane::collab
