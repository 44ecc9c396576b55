/*
 * Finds the IPv4 addresses under which others on the network can reach this computer. lanAddresses
 * takes the records from an installed source, or from the system when none is set, and
 * lanAddressesOf filters them without touching the system itself.
 */
#include "LanAddresses.h"

#include <QNetworkAddressEntry>
#include <QNetworkInterface>

#include "NetworkInterfaces.h"

namespace orvane::collab {
namespace {

// Null selects the real interfaces. It is read and written without a lock.
InterfaceSource installedSource = nullptr;

bool isLinkLocalIPv4(const QHostAddress& address)
{
    return (address.toIPv4Address() >> 16) == 0xA9FEu; // 169.254.0.0/16
}

} // namespace

std::vector<InterfaceRecord> systemInterfaces()
{
    std::vector<InterfaceRecord> records;
    for (const QNetworkInterface& networkInterface : QNetworkInterface::allInterfaces()) {
        const auto flags = networkInterface.flags();
        InterfaceRecord record;
        record.up = flags.testFlag(QNetworkInterface::IsUp);
        record.running = flags.testFlag(QNetworkInterface::IsRunning);
        record.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry& entry : networkInterface.addressEntries()) {
            record.addresses.push_back(entry.ip());
        }
        records.push_back(std::move(record));
    }
    return records;
}

QStringList lanAddressesOf(const std::vector<InterfaceRecord>& interfaces)
{
    QStringList addresses;
    for (const InterfaceRecord& record : interfaces) {
        if (!record.up || !record.running || record.loopback) {
            continue;
        }
        for (const QHostAddress& address : record.addresses) {
            // The protocol is tested first because the link-local test is meaningful only for
            // IPv4.
            if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback() ||
                isLinkLocalIPv4(address)) {
                continue;
            }
            const QString text = address.toString();
            // An address found on two interfaces is listed once, at its first place.
            if (!addresses.contains(text)) {
                addresses.append(text);
            }
        }
    }
    return addresses;
}

void setInterfaceSource(InterfaceSource source)
{
    installedSource = source;
}

QStringList lanAddresses()
{
    return lanAddressesOf(installedSource != nullptr ? installedSource() : systemInterfaces());
}

} // namespace orvane::collab
