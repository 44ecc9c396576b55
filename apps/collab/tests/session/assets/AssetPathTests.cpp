
/*
 * Runs a table of paths through isSafeAssetPath, from the longest accepted ones to those refused
 * for their prefix, segments, characters or temporary names.
 */
#include <gtest/gtest.h>

#include "assets/AssetPath.h"

namespace orvane::collab {
namespace {

TEST(AssetPath, Rule)
{
    // "é" is one UTF-16 unit, "€" one unit of three UTF-8 bytes.
    const QString longestAscii = "Content/" + QString(kLongestAssetPath - 8, u'a');
    const QString longestWide = "Content/" + QString(kLongestAssetPath - 8, QChar(0x20AC));
    struct Case {
        const char* name;
        QString path;
        bool safe;
    };
    // The ".part" suffix is refused in folders as well as file names, but only in lower case. A
    // leading dot alone is accepted; the download name is refused although it does not end in
    // ".part". The NUL is added as a QChar because a plain literal converted to QString would end
    // there.
    const Case cases[] = {
        {"plain", "Content/a.png", true},
        {"nested", "Content/Models/Ship/hull.gltf", true},
        {"upper-case suffix is not the temporary suffix", "Content/a.PART", true},
        {"non-ASCII", QString::fromUtf8("Content/Zoë/李.png"), true},
        {"512 units", longestAscii, true},
        {"512 units of 3-byte UTF-8", longestWide, true},
        {"513 units", longestAscii + "b", false},
        {"empty", "", false},
        {"lower-case prefix", "content/a.png", false},
        {"no prefix", "Scripts/Game.cpp", false},
        {"prefix alone", "Content/", false},
        {"prefix without slash", "Content", false},
        {"double slash", "Content//a.png", false},
        {"trailing slash", "Content/Models/", false},
        {"parent", "Content/../x", false},
        {"parent at the end", "Content/a/..", false},
        {"current", "Content/./a", false},
        {"temporary file", "Content/a.png.part", false},
        {"temporary folder", "Content/x.part/a.png", false},
        {"unfinished download", "Content/Audio/.orvane-download.clip.wav.AbC123", false},
        {"other hidden file", "Content/.thumbnail.png", true},
        {"backslash", "Content/a\\b.png", false},
        {"drive colon", "Content/C:a.png", false},
        {"NUL", QString("Content/a") + QChar(u'\0') + "b", false},
        {"absolute", "/Content/a.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isSafeAssetPath(c.path), c.safe);
    }
    // Eight ASCII bytes and 504 units of three bytes make 1520, so a path at the 512-unit limit
    // still fits the u16 length of a chunk frame.
    EXPECT_EQ(longestWide.toUtf8().size(), 8 + 504 * 3);
}

} // namespace
} // namespace orvane::collab
