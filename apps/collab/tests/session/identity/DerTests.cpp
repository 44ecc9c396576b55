#include "identity/Der.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace orvane::collab {
namespace {

TEST(Der, LengthsAndIntegers)
{
    EXPECT_EQ(der::tlv(0x04, QByteArray(127, 'x')).left(2).toHex(), "047f");
    EXPECT_EQ(der::tlv(0x04, QByteArray(128, 'x')).left(3).toHex(), "048180");
    EXPECT_EQ(der::tlv(0x04, QByteArray(256, 'x')).left(4).toHex(), "04820100");
    EXPECT_EQ(der::tlv(0x05, QByteArray()).toHex(), "0500");

    struct Case {
        const char* magnitude;
        const char* encoded;
    };
    const Case cases[] = {
        {"", "020100"},         {"00", "020100"},         {"0000", "020100"},
        {"7f", "02017f"},       {"80", "02020080"},       {"0080", "02020080"},
        {"000080", "02020080"}, {"00007f01", "02027f01"}, {"ff00", "020300ff00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.magnitude);
        EXPECT_EQ(der::integer(QByteArray::fromHex(c.magnitude)).toHex(), c.encoded);
    }
}

TEST(Der, TimesInUtcWithTheFormRfc5280Asks)
{
    struct Case {
        QDateTime time;
        const char* encoded;
    };
    const Case cases[] = {
        {QDateTime(QDate(2026, 12, 14), QTime(5, 6, 7), Qt::UTC), "\x17\x0d"
                                                                  "261214050607Z"},
        {QDateTime(QDate(2026, 12, 14), QTime(7, 6, 7), QTimeZone(2 * 3600)), "\x17\x0d"
                                                                              "261214050607Z"},
        {QDateTime(QDate(1950, 1, 1), QTime(0, 0), Qt::UTC), "\x17\x0d"
                                                             "500101000000Z"},
        {QDateTime(QDate(2049, 12, 31), QTime(23, 59, 59), Qt::UTC), "\x17\x0d"
                                                                     "491231235959Z"},
        {QDateTime(QDate(2050, 1, 1), QTime(0, 0), Qt::UTC), "\x18\x0f"
                                                             "20500101000000Z"},
        {QDateTime(QDate(1949, 12, 31), QTime(0, 0), Qt::UTC), "\x18\x0f"
                                                               "19491231000000Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(der::time(c.time), QByteArray(c.encoded));
    }
}

TEST(Der, PemLines)
{
    const QByteArray der(100, '\x01');
    const QByteArray pem = der::pem("EC PRIVATE KEY", der);
    const QList<QByteArray> lines = pem.split('\n');
    // Begin, 64 + 64 + 8 characters of Base64, end, and nothing after the last line feed.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "-----BEGIN EC PRIVATE KEY-----");
    EXPECT_EQ(lines[1].size(), 64);
    EXPECT_EQ(lines[2].size(), 64);
    EXPECT_EQ(lines[1] + lines[2] + lines[3], der.toBase64());
    EXPECT_EQ(lines[4], "-----END EC PRIVATE KEY-----");
    EXPECT_TRUE(lines[5].isEmpty());
}

} // namespace
} // namespace orvane::collab
