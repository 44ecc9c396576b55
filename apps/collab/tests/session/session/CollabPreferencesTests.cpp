/*
 * Checks how a participant's name, port and addresses are loaded from QSettings, saved and kept in
 * a recent list. Loading repairs some values and falls back to the environment for a name that was
 * never stored. The tests write raw keys to reach values that saving might not produce, then read
 * them through load().
 */
#include <orvane/collab/CollabPreferences.h>

#include <optional>
#include <string>

#include <QSettings>
#include <QVariant>

#include <gtest/gtest.h>

#include "CollabTestEnvironment.h"

namespace orvane::collab {
namespace {

using test::numberedAddresses;

using CollabPreferencesTest = test::SettingsTest;
using orvane::test::ScopedVariable;

TEST_F(CollabPreferencesTest, DefaultsAndNameFromEnvironment)
{
    struct Case {
        const char* name;
        // nullopt stands for an unset variable and "" for one that is set but empty; either way
        // USERNAME is tried next.
        std::optional<std::string> user;
        std::optional<std::string> userName;
        QString expected;
    };
    const Case cases[] = {
        {"USER trimmed", "  Ada Lovelace ", "Bob", "Ada Lovelace"},
        {"USERNAME when USER is unset", std::nullopt, "Bob", "Bob"},
        {"USERNAME when USER is empty", "", "Bob", "Bob"},
        {"no name when both are unset", std::nullopt, std::nullopt, ""},
        {"no name when both are empty", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both variables must stay in scope until load() has read the environment.
        const ScopedVariable user("USER", c.user);
        const ScopedVariable userName("USERNAME", c.userName);
        const CollabPreferences preferences = CollabPreferences::load();
        EXPECT_EQ(preferences.name, c.expected);
        EXPECT_EQ(preferences.port, 7777);
        EXPECT_TRUE(preferences.publicAddress.isEmpty());
        EXPECT_TRUE(preferences.recentAddresses.isEmpty());
    }
}

TEST_F(CollabPreferencesTest, StoredValues)
{
    const ScopedVariable user("USER", "Ada");
    struct Case {
        const char* name;
        QVariant port;
        std::uint16_t expected;
    };
    // Ports out of range must become the default and not wrap: cut to 16 bits, 70000 would turn
    // into 4464 and -5 into 65531.
    const Case cases[] = {
        {"80", 80, 80}, {"70000", 70000, 7777}, {"0", 0, 7777}, {"negative", -5, 7777}, {"text", "abc", 7777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSettings().setValue("collab/port", c.port);
        EXPECT_EQ(CollabPreferences::load().port, c.expected);
    }

    QSettings settings;
    settings.setValue("collab/name", QString(33, u'n'));
    settings.setValue("collab/publicAddress", "stored as is");
    // Twelve entries come back untouched, as loading does not shorten the list; rememberAddress
    // does that.
    settings.setValue("collab/recentAddresses", numberedAddresses(12));
    settings.sync();
    const CollabPreferences preferences = CollabPreferences::load();
    EXPECT_EQ(preferences.name, QString(32, u'n'));
    EXPECT_EQ(preferences.publicAddress, "stored as is");
    EXPECT_EQ(preferences.recentAddresses, numberedAddresses(12));

    settings.setValue("collab/name", " \t ");
    settings.sync();
    EXPECT_EQ(CollabPreferences::load().name, "") << "a stored name, even none, takes precedence over USER";
}

TEST_F(CollabPreferencesTest, SaveWritesTheFourKeys)
{
    CollabPreferences preferences;
    preferences.name = "Ada";
    preferences.port = 9000;
    preferences.publicAddress = "relay.example.net:41234";
    preferences.recentAddresses = {"a:1", "b:2"};
    preferences.save();

    const QSettings settings;
    // Counts every key, so a setting saved in addition to these four would fail here.
    EXPECT_EQ(settings.allKeys().size(), 4);
    const CollabPreferences loaded = CollabPreferences::load();
    EXPECT_EQ(loaded.name, "Ada");
    EXPECT_EQ(loaded.port, 9000);
    EXPECT_EQ(loaded.publicAddress, "relay.example.net:41234");
    EXPECT_EQ(loaded.recentAddresses, QStringList({"a:1", "b:2"}));

    // One remembered address and an empty list survive the settings format too.
    for (const QStringList& list : {QStringList{"only:1"}, QStringList{}}) {
        preferences.recentAddresses = list;
        preferences.save();
        EXPECT_EQ(CollabPreferences::load().recentAddresses, list);
    }
}

TEST_F(CollabPreferencesTest, RememberAddress)
{
    CollabPreferences preferences;
    preferences.recentAddresses = numberedAddresses(12);
    // The new address goes first and the list is cut to eight, leaving the first seven of the
    // twelve old ones.
    preferences.rememberAddress("new:1");
    EXPECT_EQ(preferences.recentAddresses, QStringList{"new:1"} + numberedAddresses(7));

    // Both copies of "b:2" are removed before it goes to the front, so an existing duplicate
    // disappears as well.
    preferences.recentAddresses = {"a:1", "b:2", "c:3", "b:2"};
    preferences.rememberAddress("b:2");
    EXPECT_EQ(preferences.recentAddresses, QStringList({"b:2", "a:1", "c:3"}));
    preferences.rememberAddress("B:2");
    EXPECT_EQ(preferences.recentAddresses, QStringList({"B:2", "b:2", "a:1", "c:3"})) << "exact comparison";
}

} // namespace
} // namespace orvane::collab
