/*
 * Builds the help text line by line in a small writer that lines the descriptions up in one
 * column. usageText feeds it the sections in printing order and takes the finished string at the
 * end. The wording is kept apart from the option table that drives parsing, so a new or renamed
 * option has to be entered in both.
 */
#include <orvane/cli/CommandLine.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace orvane::app {
namespace {

// Descriptions start in this column, after two spaces of indent and the padded synopsis.
constexpr std::size_t kDescriptionColumn = 43;

// The help names a kind of service rather than a product: hosts pick their own.
constexpr std::string_view kTunnelServiceName = "port-forwarding";
// The domain is one reserved for documentation, so the sample names no real service.
constexpr std::string_view kTunnelExampleHost = "tunnel.example.net";

// Collects the whole text in one string. Its writing methods each finish their line, so they can
// be called in any order.
class UsageWriter {
public:
    void line(std::string_view text)
    {
        text_ += text;
        text_ += '\n';
    }

    // Two spaces, the synopsis padded to the description column, then the description.
    void entry(std::string_view synopsis, std::string_view description)
    {
        text_ += "  ";
        text_ += synopsis;
        // The indent counts as used space. "--info" takes 2 + 6 = 8 columns and gets 35 spaces.
        // The longest synopsis here, that of --create with 40 characters, takes 42 and gets one.
        // From 41 characters on, the single space keeps the words apart but the description slips
        // past the column; the test also keeps the unsigned subtraction from wrapping.
        const std::size_t used = 2 + synopsis.size();
        text_.append(used < kDescriptionColumn ? kDescriptionColumn - used : 1, ' ');
        line(description);
    }

    // A description that goes on under the one above it.
    void continuation(std::initializer_list<std::string_view> pieces)
    {
        text_.append(kDescriptionColumn, ' ');
        // Nothing is put between the pieces, so each brings its own spaces.
        for (std::string_view piece : pieces) {
            text_ += piece;
        }
        text_ += '\n';
    }

    // Moves the buffer out, which ends the writer's use: what text_ holds afterwards is
    // unspecified.
    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

} // namespace

std::string usageText()
{
    UsageWriter usage;
    usage.line("Orvane Engine");
    usage.line("");
    usage.line("Usage:");
    usage.entry("Orvane", "Open Orvane Hub");
    usage.entry("Orvane --editor <project>", "Open a project in the editor");
    usage.entry("Orvane --project <project> --play", "Run a project standalone");
    usage.entry("Orvane --headless [actions]", "Automation / build mode (no window)");
    usage.entry("Orvane --join <host:port>", "Join a live session (LAN address, or the address of");
    usage.continuation({"a ", kTunnelServiceName, " tunnel such as ", kTunnelExampleHost, ":23145)"});
    usage.entry("Orvane --editor <project> --host <port>", "Open a project and host a live session on <port>");
    usage.continuation({"(TCP + UDP; tunnel it with ", kTunnelServiceName, " for the internet)"});
    usage.line("");
    usage.line("Headless actions:");
    usage.entry("--info", "Print engine and GPU information (default)");
    usage.entry("--create <dir> [--name N] [--template T]",
                "Create a project (templates: empty, basic, showcase, physics, platformer)");
    usage.entry("--project <p> --import <model.glb>", "Copy a glTF model into Content/Models and add it to");
    usage.continuation({"the default scene (repeatable; saves the scene)"});
    usage.entry("--project <p> --validate", "Load the project and its default scene");
    usage.entry("--project <p> --render <out.png>", "Render the default scene offscreen");
    // Has no description, so it goes through line, with its indent written by hand; entry would
    // add padding after the synopsis.
    usage.line("        [--width W] [--height H]");
    usage.entry("--project <p> --build-scripts", "Compile the project's Scripts/*.cpp into its game library");
    usage.entry("--project <p> --simulate <seconds>", "Run the fixed-step simulation (with the built game");
    usage.continuation({"library's behaviours) and save nothing"});
    usage.line("");
    usage.line("Options:");
    usage.entry("--gpu <index>", "Select the physical device");
    usage.entry("--validation | --no-validation", "Toggle Vulkan validation layers (default: on in Debug)");
    usage.entry("--no-vsync", "Prefer MAILBOX/IMMEDIATE presentation");
    usage.line("  --log-level <trace|debug|info|warn|error>");
    usage.entry("--user <name>, --password <pw>", "Name and session password for --join / --host");
    usage.line("  --version, --help");
    return usage.take();
}

} // namespace orvane::app
