/*
 * Loads and saves a user's session preferences through QSettings. load puts defaults in place of a
 * missing name and a missing or unusable port. rememberAddress changes the object in memory alone,
 * so save must follow for the change to last.
 */
#include <orvane/collab/CollabPreferences.h>

#include <QSettings>
#include <QVariant>

#include <orvane/collab/ParticipantName.h>

namespace orvane::collab {
namespace {

const QString kNameKey = QStringLiteral("collab/name");
const QString kPortKey = QStringLiteral("collab/port");
const QString kPublicAddressKey = QStringLiteral("collab/publicAddress");
const QString kRecentAddressesKey = QStringLiteral("collab/recentAddresses");

QString defaultName()
{
    // The first variable that is not empty wins; with neither set the name stays empty.
    for (const char* variable : {"USER", "USERNAME"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty()) {
            return sanitizeName(value, {});
        }
    }
    return {};
}

} // namespace

CollabPreferences CollabPreferences::load()
{
    const QSettings settings;
    CollabPreferences preferences;
    // Tests for the key, not for a value: the environment is consulted only when no name was ever
    // saved, not when an empty one was.
    preferences.name =
        settings.contains(kNameKey) ? sanitizeName(settings.value(kNameKey).toString(), {}) : defaultName();
    // A value that is not a number reads as 0 and, like any port outside 1 to 65535,
    // leaves the default.
    const uint port = settings.value(kPortKey, uint{kDefaultSessionPort}).toUInt();
    if (port >= 1 && port <= 65535) {
        preferences.port = static_cast<std::uint16_t>(port);
    }
    preferences.publicAddress = settings.value(kPublicAddressKey).toString();
    preferences.recentAddresses = settings.value(kRecentAddressesKey).toStringList();
    return preferences;
}

void CollabPreferences::save() const
{
    QSettings settings;
    settings.setValue(kNameKey, name);
    settings.setValue(kPortKey, int{port});
    settings.setValue(kPublicAddressKey, publicAddress);
    settings.setValue(kRecentAddressesKey, recentAddresses);
}

void CollabPreferences::rememberAddress(const QString& address)
{
    // Removing earlier copies first moves a known address to the front instead of listing it
    // twice. The list runs from newest to oldest, so trimming at the end loses the oldest.
    recentAddresses.removeAll(address);
    recentAddresses.prepend(address);
    while (recentAddresses.size() > kMaxRecentAddresses) {
        recentAddresses.removeLast();
    }
}

} // namespace orvane::collab
