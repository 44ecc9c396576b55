// The one name test behind zip extraction, file lists and folder scans.

#include <orvane/launcher/SafeEntryName.h>

#include <gtest/gtest.h>

namespace orvane::launcher {
namespace {

TEST(SafeEntryName, AcceptsOnlyNamesThatStayBelowTheirFolder)
{
    // Three parts of 99 characters with their slashes take 300; the last part fills up the rest.
    // The name is then exactly at the limit, and one more character in the cases below must tip it
    // over.
    const QString longest = QString(99, u'a') + u'/' + QString(99, u'b') + u'/' + QString(99, u'c') + u'/' +
                            QString(kMaxEntryNameLength - 3 * 100, u'd');
    ASSERT_EQ(longest.size(), kMaxEntryNameLength);
    // Dots count only when they are a whole part: "..b" and "c." pass, ".." does not. One trailing
    // slash is accepted, but the part before it is still checked, so "dir/" passes while "a//" and
    // "a/../" fail.
    const struct Case {
        QString name;
        bool safe;
    } cases[] = {
        {"bin/orvane-editor", true},
        {"dir/", true},
        {".hidden", true},
        {"a/..b/c.", true},
        {QStringLiteral("Gr\u00fc\u00dfe/\u00e9t\u00e9.txt"), true},
        {longest, true},
        {longest + u'e', false},
        {"", false},
        {"/", false},
        {"/etc/passwd", false},
        {"a\\b", false},
        {"c:x", false},
        {QString("a") + QChar(u'\0') + "b", false},
        {"a//b", false},
        {"a//", false},
        {".", false},
        {"./a", false},
        {"a/./b", false},
        {"..", false},
        {"../evil", false},
        {"a/../b", false},
        {"a/..", false},
        {"a/../", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(isSafeEntryName(c.name), c.safe);
    }
}

} // namespace
} // namespace orvane::launcher
