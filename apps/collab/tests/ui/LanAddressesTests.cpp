
/*
 * Checks which addresses are offered to others on the network. One test feeds hand-built interface
 * records to the filter; the other runs it on whatever source is in use and asserts only what must
 * hold on each computer, so an empty list passes too.
 */
#include <QHostAddress>

#include <gtest/gtest.h>

#include "LanAddresses.h"
#include "NetworkInterfaces.h"

namespace orvane::collab {
namespace {

InterfaceRecord interfaceOf(std::initializer_list<const char*> addresses, bool up = true, bool running = true,
                            bool loopback = false)
{
    InterfaceRecord record{up, running, loopback, {}};
    for (const char* address : addresses) {
        record.addresses.emplace_back(QString::fromLatin1(address));
    }
    return record;
}

TEST(LanAddresses, Filter)
{
    const std::vector<InterfaceRecord> interfaces = {
        interfaceOf({"127.0.0.1", "::1"}, true, true, true),
        interfaceOf({"10.1.1.1"}, false, true),
        interfaceOf({"10.2.2.2"}, true, false),
        interfaceOf({"fe80::1", "192.168.1.20", "169.254.10.1", "2001:db8::5", "127.0.0.2"}),
        interfaceOf({"192.168.1.20", "10.0.0.7"}),
        interfaceOf({"169.254.0.1"}),
    };
    EXPECT_EQ(lanAddressesOf(interfaces), QStringList({"192.168.1.20", "10.0.0.7"}));
    EXPECT_TRUE(lanAddressesOf({}).isEmpty());
}

TEST(LanAddresses, SystemListFollowsTheRule)
{
    for (const QString& address : lanAddresses()) {
        const QHostAddress host(address);
        EXPECT_EQ(host.protocol(), QAbstractSocket::IPv4Protocol) << address.toStdString();
        EXPECT_FALSE(host.isLoopback()) << address.toStdString();
        EXPECT_FALSE(address.startsWith("169.254.")) << address.toStdString();
    }
}

} // namespace
} // namespace orvane::collab
