// Where the editor lies in its folder, and reading its version banner.

#include <orvane/launcher/EditorExecutable.h>

#include <gtest/gtest.h>

#include <orvane/test/QStringPrinter.h>

namespace orvane::launcher {
namespace {

// Checks two functions that work on text alone: editorExecutable() maps a platform name to the
// relative path of the editor, and versionFromBanner() takes a version out of printed output.
// Neither test starts a program or touches a file.
TEST(EditorExecutable, DependsOnWhetherThePlatformIsWindows)
{
    struct Case {
        const char* platform;
        const char* executable;
    };
    // The match is on lower-case "windows" and is case-sensitive: "windows" alone gets the .exe,
    // "Windows-x64" does not. Other names, even an empty one, get the plain path.
    const Case cases[] = {
        {"linux-x64", "bin/orvane-editor"},
        {"windows-x64", "bin/orvane-editor.exe"},
        {"windows-arm64", "bin/orvane-editor.exe"},
        {"windows", "bin/orvane-editor.exe"},
        {"Windows-x64", "bin/orvane-editor"},
        {"macos-arm64", "bin/orvane-editor"},
        {"", "bin/orvane-editor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        EXPECT_EQ(editorExecutable(QString::fromUtf8(c.platform)), QString::fromUtf8(c.executable));
    }
    EXPECT_EQ(editorExecutable(), QStringLiteral("bin/orvane-editor"));
}

TEST(EditorExecutable, ReadsTheFirstBannerAnywhereInTheText)
{
    struct Case {
        const char* text;
        const char* version; // null: none
    };
    // Tabs and line breaks count as blanks between the words. In the fourth text the first banner
    // carries 1.2.3+dev, which is not accepted, and the search does not go on to 2.0.0.
    const Case cases[] = {
        {"Orvane Engine 0.1.0-beta.3 (Release)\n", "0.1.0-beta.3"},
        {"loading plugins...\nOrvane Engine 1.4.0 (Debug)\n", "1.4.0"},
        {"Orvane\tEngine\n 1.4.0", "1.4.0"},
        {"Orvane 1.2.3+dev\nOrvane 2.0.0\n", nullptr}, // only the first banner counts
        {"Orvane Engine 1.2.3-(Release)", nullptr},
        {"Orvane Engine v1.2.3", nullptr},
        {"ORVANE ENGINE 1.2.3", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto version = versionFromBanner(QString::fromUtf8(c.text));
        if (c.version == nullptr) {
            EXPECT_FALSE(version) << version->toStdString();
        } else {
            ASSERT_TRUE(version);
            EXPECT_EQ(*version, QString::fromUtf8(c.version));
        }
    }
}

} // namespace
} // namespace orvane::launcher
