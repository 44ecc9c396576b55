/*
 * Checks that a host's fingerprint is remembered per name and port with the name's case ignored,
 * and that fingerprints are split into groups of four characters for display. The first test goes
 * through QSettings, which its fixture points at a fresh folder, so it starts with nothing
 * remembered. The formatting test is a plain table and needs no fixture.
 */
#include <orvane/collab/HostIdentity.h>
#include <orvane/collab/KnownHosts.h>

#include "CollabTestEnvironment.h"

namespace orvane::collab {
namespace {

class KnownHostsTest : public test::SettingsTest {};

const QByteArray kFingerprint = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TEST_F(KnownHostsTest, OnePerLowerCaseHostAndPort)
{
    EXPECT_TRUE(KnownHosts::fingerprintFor(QStringLiteral("zoë.example"), 7777).isEmpty());
    KnownHosts::remember(QStringLiteral("ZOË.Example"), 7777, kFingerprint);

    // "zoë.example:7777" in URL-safe Base64 with its padding.
    EXPECT_EQ(QSettings().value(QStringLiteral("collab/knownHosts/em_Dqy5leGFtcGxlOjc3Nzc=")).toByteArray(),
              kFingerprint);
    // Remembered under "ZOË.Example", so remember() must fold the case, the non-ASCII letter
    // included.
    EXPECT_EQ(KnownHosts::fingerprintFor(QStringLiteral("zoë.example"), 7777), kFingerprint);
    EXPECT_TRUE(KnownHosts::fingerprintFor(QStringLiteral("zoë.example"), 7778).isEmpty());

    const QByteArray replacement(64, 'f');
    // The second call for 7777 replaces its entry while 7778 gets its own, so forgetting the first
    // must leave the second.
    KnownHosts::remember(QStringLiteral("zoë.example"), 7777, replacement);
    KnownHosts::remember(QStringLiteral("zoë.example"), 7778, kFingerprint);
    EXPECT_EQ(KnownHosts::fingerprintFor(QStringLiteral("ZOË.EXAMPLE"), 7777), replacement);

    KnownHosts::forget(QStringLiteral("Zoë.Example"), 7777);
    EXPECT_TRUE(KnownHosts::fingerprintFor(QStringLiteral("zoë.example"), 7777).isEmpty());
    EXPECT_EQ(KnownHosts::fingerprintFor(QStringLiteral("zoë.example"), 7778), kFingerprint);
}

TEST(FormatFingerprint, Groups)
{
    const QString whole = QStringLiteral("0123 4567 89ab cdef 0123 4567 89ab cdef "
                                         "0123 4567 89ab cdef 0123 4567 89ab cdef");
    struct Case {
        QByteArray fingerprint;
        int groups;
        QString expected;
    };
    // The 64 digits make 16 groups, so 0, -1 and 16 show everything. Fifteen groups take 15 * 5 -
    // 1 = 74 characters, without the last separator. Seven digits make two groups, the last one
    // short.
    const Case cases[] = {
        {kFingerprint, 0, whole},
        {kFingerprint, -1, whole},
        {kFingerprint, 16, whole},
        {kFingerprint, 15, whole.left(15 * 5 - 1) + QStringLiteral(" \u2026")},
        {kFingerprint, 4, QStringLiteral("0123 4567 89ab cdef \u2026")},
        {kFingerprint, 1, QStringLiteral("0123 \u2026")},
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
