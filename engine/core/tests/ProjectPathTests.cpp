/*
 * Checks how resolveProjectPath turns an asset reference into a path below a project root, and
 * which references it refuses with which exact message. A table runs accepted and refused
 * references against the root "/game". A second test covers the optional label and an empty root.
 */
#include <orvane/core/ProjectPath.h>

#include <string>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(ProjectPath, ResolvesReferencesBelowTheProjectAndRefusesTheRest)
{
    struct Case {
        const char* reference;
        const char* expected; // resolved path, or the error message
        bool ok;
    };
    // What counts is where the path ends after its dots are folded: "a/../b" stays inside and
    // passes, while "Content/../../x" ends one level above the root and is refused.
    const Case cases[] = {
        {"Content/hills.png", "/game/Content/hills.png", true},
        {"Content/./maps/../hills.png", "/game/Content/hills.png", true},
        {"a/../b", "/game/b", true},
        {"", "asset reference '' is empty", false},
        {"/etc/passwd", "asset reference '/etc/passwd' must be relative to the project", false},
        {"../other/hills.png", "asset reference '../other/hills.png' must be relative to the project", false},
        {"Content/../../x", "asset reference 'Content/../../x' must be relative to the project", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        const auto resolved = resolveProjectPath("/game", c.reference);
        // Must stop the case on a mismatch, because the branches below read the value or the error
        // according to c.ok.
        ASSERT_EQ(resolved.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(resolved->generic_string(), c.expected);
        } else {
            EXPECT_EQ(resolved.error().message, c.expected);
        }
    }
}

TEST(ProjectPath, NamesTheLabelAndNeedsAProjectFolder)
{
    // A given label takes the place of the reference, so '../x' does not appear in the message.
    EXPECT_EQ(resolveProjectPath("/game", "../x", "terrain heightmap").error().message,
              "asset reference 'terrain heightmap' must be relative to the project");
    EXPECT_EQ(resolveProjectPath("", "Content/a.png").error().message,
              "no project root set to resolve 'Content/a.png'");
}

} // namespace
} // namespace orvane
