/*
 * Checks how host fingerprints are remembered in the settings and how they are laid out for
 * display. An entry belongs to one host and port, and the steps of the first test build on each
 * other: remember, look up, replace, forget.
 */
#include <orvane/collab/HostIdentity.h>
#include <orvane/collab/KnownHosts.h>

#include "CollabTestEnvironment.h"

namespace orvane::collab {
namespace {

class KnownHostsTest : public test::SettingsTest {};

const QByteArray kKnownFingerprint = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TEST_F(KnownHostsTest, OnePerLowerCaseHostAndPort)
{
    EXPECT_TRUE(KnownHosts::fingerprintFor(QStringLiteral("zoë.example"), 7777).isEmpty());
    // Stored in capitals and looked up in lower case, with "Ë" showing that folding goes beyond
    // ASCII. The URL-safe alphabet matters because QSettings treats "/" in a key as a group
    // separator.
    KnownHosts::remember(QStringLiteral("ZOË.Example"), 7777, kKnownFingerprint);

    // "zoë.example:7777" in URL-safe Base64 with its padding.
    EXPECT_EQ(QSettings().value(QStringLiteral("collab/knownHosts/em_Dqy5leGFtcGxlOjc3Nzc=")).toByteArray(),
              kKnownFingerprint);
    EXPECT_EQ(KnownHosts::fingerprintFor(QStringLiteral("zoë.example"), 7777), kKnownFingerprint);
    EXPECT_TRUE(KnownHosts::fingerprintFor(QStringLiteral("zoë.example"), 7778).isEmpty());

    const QByteArray replacement(64, 'f');
    KnownHosts::remember(QStringLiteral("zoë.example"), 7777, replacement);
    KnownHosts::remember(QStringLiteral("zoë.example"), 7778, kKnownFingerprint);
    EXPECT_EQ(KnownHosts::fingerprintFor(QStringLiteral("ZOË.EXAMPLE"), 7777), replacement);

    // Forgetting port 7777 must leave the entry for 7778 alone.
    KnownHosts::forget(QStringLiteral("Zoë.Example"), 7777);
    EXPECT_TRUE(KnownHosts::fingerprintFor(QStringLiteral("zoë.example"), 7777).isEmpty());
    EXPECT_EQ(KnownHosts::fingerprintFor(QStringLiteral("zoë.example"), 7778), kKnownFingerprint);
}

TEST(FormatFingerprint, Groups)
{
    const QString whole = QStringLiteral("0123 4567 89ab cdef 0123 4567 89ab cdef "
                                         "0123 4567 89ab cdef 0123 4567 89ab cdef");
    struct Case {
        QByteArray fingerprint;
        // Zero or less shows everything. A 64-digit fingerprint has 16 groups of four, so 16 needs
        // no ellipsis, while 15 keeps 15 * 5 - 1 = 74 characters (60 digits and 14 spaces) before
        // it. A short last group counts as a group.
        int groups;
        QString expected;
    };
    const Case cases[] = {
        {kKnownFingerprint, 0, whole},
        {kKnownFingerprint, -1, whole},
        {kKnownFingerprint, 16, whole},
        {kKnownFingerprint, 15, whole.left(15 * 5 - 1) + QStringLiteral(" \u2026")},
        {kKnownFingerprint, 4, QStringLiteral("0123 4567 89ab cdef \u2026")},
        {kKnownFingerprint, 1, QStringLiteral("0123 \u2026")},
        {"0123456", 0, QStringLiteral("0123 456")},
        {"0123456", 2, QStringLiteral("0123 456")},
        {"0123456", 1, QStringLiteral("0123 \u2026")},
        {QByteArray(), 4, QString()},
        {QByteArray(), 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fingerprint.toStdString() + " / " + std::to_string(c.groups));
        EXPECT_EQ(formatFingerprint(c.fingerprint, c.groups), c.expected);
    }
}

} // namespace
} // namespace orvane::collab
