/*
 * Pins the command-line help in two ways. One test compares usageText() line by line with a
 * literal copy, so a wording change has to be made in both places. The other checks only the
 * layout, and its entry and continuation totals must follow when a line is added or removed. Both
 * cut the text up with splitLines.
 */
#include <orvane/cli/CommandLine.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

// Blank lines come back as empty strings, but a final newline adds no extra element: "a\n\nb\n"
// gives "a", "", "b".
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(UsageText, HasExactlyTheseLines)
{
    // clang-format off
    const std::vector<std::string> expected = {
        "Orvane Engine",
        "",
        "Usage:",
        "  Orvane                                   Open Orvane Hub",
        "  Orvane --editor <project>                Open a project in the editor",
        "  Orvane --project <project> --play        Run a project standalone",
        "  Orvane --headless [actions]              Automation / build mode (no window)",
        "  Orvane --join <host:port>                Join a live session (LAN address, or the address of",
        "                                           a port-forwarding tunnel such as tunnel.example.net:23145)",
        "  Orvane --editor <project> --host <port>  Open a project and host a live session on <port>",
        "                                           (TCP + UDP; tunnel it with port-forwarding for the internet)",
        "",
        "Headless actions:",
        "  --info                                   Print engine and GPU information (default)",
        "  --create <dir> [--name N] [--template T] Create a project (templates: empty, basic, showcase, physics, platformer)",
        "  --project <p> --import <model.glb>       Copy a glTF model into Content/Models and add it to",
        "                                           the default scene (repeatable; saves the scene)",
        "  --project <p> --validate                 Load the project and its default scene",
        "  --project <p> --render <out.png>         Render the default scene offscreen",
        "        [--width W] [--height H]",
        "  --project <p> --build-scripts            Compile the project's Scripts/*.cpp into its game library",
        "  --project <p> --simulate <seconds>       Run the fixed-step simulation (with the built game",
        "                                           library's behaviours) and save nothing",
        "",
        "Options:",
        "  --gpu <index>                            Select the physical device",
        "  --validation | --no-validation           Toggle Vulkan validation layers (default: on in Debug)",
        "  --no-vsync                               Prefer MAILBOX/IMMEDIATE presentation",
        "  --log-level <trace|debug|info|warn|error>",
        "  --user <name>, --password <pw>           Name and session password for --join / --host",
        "  --version, --help",
    };
    // clang-format on
    const std::string text = usageText();
    // Fatal, because back() on an empty string is undefined.
    ASSERT_FALSE(text.empty());
    // Has to look at the raw text, since splitLines returns the same lines with or without the
    // last newline.
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find('\t'), std::string::npos);

    const std::vector<std::string> lines = splitLines(text);
    // Stops here on a mismatch, so the loop can't index past the end of expected.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    }
}

// Independent of the exact wording: every description and continuation starts in column 43,
// and synopses leave at least one space before it.
TEST(UsageText, DescriptionsStartInColumn43)
{
    constexpr std::size_t kColumn = 43;
    int entries = 0;
    int continuations = 0;
    for (const std::string& line : splitLines(usageText())) {
        // Adds the line's text to a failure, since the checks below report only characters and
        // positions.
        SCOPED_TRACE(line);
        // An empty line passes too: npos + 1 wraps to 0, which equals its size.
        EXPECT_EQ(line.find_last_not_of(' ') + 1, line.size()) << "trailing spaces";
        // Skips headings, blank lines and synopses with no description beside them. The
        // --log-level line is exactly 43 characters long, so it has no index 43 to read.
        if (!line.starts_with("  ") || line.size() <= kColumn) {
            continue;
        }
        ASSERT_NE(line[kColumn], ' ');
        EXPECT_EQ(line[kColumn - 1], ' ');
        // Blank up to the column means the line carries on the description above and has no
        // synopsis to check.
        if (line.find_first_not_of(' ') == kColumn) {
            ++continuations;
            continue;
        }
        ++entries;
        EXPECT_NE(line[2], ' ');
        // Padding is one run of spaces: the description does not begin inside the synopsis.
        const std::string_view synopsis = std::string_view(line).substr(2, kColumn - 2);
        // Once the padding is trimmed, a double space left inside means that a description began
        // too early, as in "--info  Print engine" running on past column 43.
        EXPECT_EQ(synopsis.substr(0, synopsis.find_last_not_of(' ') + 1).find("  "), std::string_view::npos);
    }
    // The totals keep the loop from passing by skipping lines: 6 entries under Usage, 7 under
    // Headless actions and 4 under Options make 17.
    EXPECT_EQ(entries, 17);
    EXPECT_EQ(continuations, 4);
}

} // namespace
} // namespace orvane::app
