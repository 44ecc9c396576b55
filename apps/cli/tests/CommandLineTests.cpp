/*
 * Checks parseCommandLine from outside by comparing whole option records and exact error messages.
 * Two tables hold accepted and refused command lines. An accepted case edits a default record, so
 * a field changed by mistake is noticed as well as one left unset. A further test goes through the
 * options that need a value, and the last feeds in generated argument lists from a fixed seed.
 * When two records differ, GoogleTest finds the PrintTo overload and prints both in full.
 */
#include <orvane/cli/CommandLine.h>

#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

namespace orvane::app {

// Readable failure output for whole-record comparisons.
void PrintTo(const AppOptions& o, std::ostream* out)
{
    // Writes a set optional as an integer and an empty one as "unset", so a validation of false
    // shows as 0 and can be told from one that was not given. The cast lets one lambda serve bool,
    // gpu index, port and level.
    const auto optional = [](const auto& value) {
        return value ? fmt::format("{}", static_cast<long long>(*value)) : std::string("unset");
    };
    *out << fmt::format(
        "{{mode={} project='{}' help={} version={} validation={} gpu={} vsync={} logLevel={} join='{}' host={} "
        "user='{}' password='{}' info={} create='{}' name='{}' template='{}' render='{}' {}x{} validate={} "
        "simulate={} buildScripts={} imports={}}}",
        static_cast<int>(o.mode), o.project, o.help, o.version, optional(o.validation), optional(o.gpu),
        optional(o.vsync), optional(o.logLevel ? std::optional<int>(static_cast<int>(*o.logLevel)) : std::nullopt),
        o.joinAddress, optional(o.hostPort), o.user, o.password, o.info, o.createDir, o.projectName, o.templateName,
        o.renderOutput, o.width, o.height, o.validate, o.simulateSeconds, o.buildScripts, o.imports);
}

namespace {

using Mode = AppOptions::Mode;
using Args = std::vector<std::string>;

// Equality with a default record shows only that parsing adds nothing. The literal checks after it
// pin the defaults themselves, so changing one in AppOptions.h makes this test fail.
TEST(CommandLine, NoArgumentsGiveTheHubWithDocumentedDefaults)
{
    const Result<AppOptions> parsed = parseCommandLine({});
    // ASSERT leaves the test on failure, which protects the dereferences below. The streamed
    // message is evaluated only when the assertion fails, and then the result does hold an error.
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
    EXPECT_EQ(*parsed, AppOptions{});
    EXPECT_EQ(parsed->mode, Mode::Hub);
    EXPECT_EQ(parsed->templateName, "basic");
    EXPECT_EQ(parsed->width, 1280u);
    EXPECT_EQ(parsed->height, 720u);
    EXPECT_EQ(parsed->simulateSeconds, 0.0);
    // An optional is true here as soon as it holds a value, even 0 or false, so this demands that
    // all five are unset.
    EXPECT_FALSE(parsed->gpu || parsed->validation || parsed->vsync || parsed->logLevel || parsed->hostPort);
    EXPECT_FALSE(parsed->help || parsed->version || parsed->info || parsed->validate || parsed->buildScripts);
    EXPECT_TRUE(parsed->project.empty() && parsed->joinAddress.empty() && parsed->imports.empty());
}

// Each case names just the fields that should differ from a default record. The mode therefore
// stays Hub unless a case sets it, which also shows that options such as --user, --gpu and --info
// do not choose a mode.
TEST(CommandLine, AcceptedCommandLines)
{
    struct Case {
        const char* name;
        Args args;
        std::function<void(AppOptions&)> expect; // applied to a default record
    };
    // The length is passed because the text contains a zero byte, where construction from a plain
    // C string would stop.
    const std::string bytes("\xff\x01 \xc3\xa9\0z", 7);
    const Case cases[] = {
        // Every option on its own.
        {"--help", {"--help"}, [](AppOptions& o) { o.help = true; }},
        {"-h", {"-h"}, [](AppOptions& o) { o.help = true; }},
        {"--version", {"--version"}, [](AppOptions& o) { o.version = true; }},
        {"--editor",
         {"--editor", "P"},
         [](AppOptions& o) {
             o.mode = Mode::Editor;
             o.project = "P";
         }},
        {"--project alone opens the editor",
         {"--project", "P"},
         [](AppOptions& o) {
             // No mode option is given; the non-empty project alone makes resolveMode choose the
             // editor.
             o.mode = Mode::Editor;
             o.project = "P";
         }},
        {"--play",
         {"--project", "P", "--play"},
         [](AppOptions& o) {
             o.mode = Mode::Play;
             o.project = "P";
         }},
        {"--play before --project",
         {"--play", "--project", "P"},
         [](AppOptions& o) {
             // --play is only noted when it is read. The project it needs arrives afterwards, in
             // time for the check that follows the loop.
             o.mode = Mode::Play;
             o.project = "P";
         }},
        {"--headless asks for info",
         {"--headless"},
         [](AppOptions& o) {
             o.mode = Mode::Headless;
             // Nothing was asked for, so resolveMode switches info on.
             o.info = true;
         }},
        {"--project with --headless",
         {"--project", "P", "--headless"},
         [](AppOptions& o) {
             o.mode = Mode::Headless;
             o.project = "P";
             // A project is not an action, so the default still applies.
             o.info = true;
         }},
        {"--join",
         {"--join", "h:1"},
         [](AppOptions& o) {
             o.mode = Mode::Join;
             o.joinAddress = "h:1";
         }},
        {"--join keeps but ignores --project",
         {"--project", "P", "--join", "h:1"},
         [](AppOptions& o) {
             o.mode = Mode::Join;
             o.joinAddress = "h:1";
             // The path is kept, but --join is settled before the project is looked at, so the
             // mode does not become Editor.
             o.project = "P";
         }},
        {"--host with --project",
         {"--project", "P", "--host", "7777"},
         [](AppOptions& o) {
             // Hosting selects the editor by itself once there is a project; --editor is not
             // required.
             o.mode = Mode::Editor;
             o.project = "P";
             o.hostPort = 7777;
         }},
        {"--host lowest port",
         {"--editor", "P", "--host", "1"},
         [](AppOptions& o) {
             o.mode = Mode::Editor;
             o.project = "P";
             // The lower end of the accepted range. Its neighbour 0 is in the table of refusals,
             // as is 65536 beyond the upper end.
             o.hostPort = 1;
         }},
        {"--host highest port",
         {"--host", "65535", "--editor", "P"},
         [](AppOptions& o) {
             // The port comes before the project here, which works because the two are compared
             // only after the loop.
             o.mode = Mode::Editor;
             o.project = "P";
             o.hostPort = 65535;
         }},
        {"--user", {"--user", "ann"}, [](AppOptions& o) { o.user = "ann"; }},
        {"--password", {"--password", "pw"}, [](AppOptions& o) { o.password = "pw"; }},
        {"--info outside headless", {"--info"}, [](AppOptions& o) { o.info = true; }},
        {"--create does not ask for info",
         {"--headless", "--create", "D"},
         [](AppOptions& o) {
             // info stays false, since creating a project is something to do, and no --project is
             // needed for it.
             o.mode = Mode::Headless;
             o.createDir = "D";
         }},
        {"--info beside --create",
         {"--headless", "--info", "--create", "D"},
         [](AppOptions& o) {
             o.mode = Mode::Headless;
             o.createDir = "D";
             // Asked for outright, info is kept beside --create.
             o.info = true;
         }},
        {"--name", {"--name", "Game"}, [](AppOptions& o) { o.projectName = "Game"; }},
        {"--template is not checked here", {"--template", "nope"}, [](AppOptions& o) { o.templateName = "nope"; }},
        {"--import keeps order",
         {"--headless", "--project", "P", "--import", "b.glb", "--import", "a.glb"},
         [](AppOptions& o) {
             o.mode = Mode::Headless;
             o.project = "P";
             // The order typed, not a sorted one, which is why b comes first.
             o.imports = {"b.glb", "a.glb"};
         }},
        {"--validate",
         {"--headless", "--validate", "--project", "P"},
         [](AppOptions& o) {
             // The action precedes the project it needs, as with --play above.
             o.mode = Mode::Headless;
             o.project = "P";
             o.validate = true;
         }},
        {"--build-scripts",
         {"--headless", "--build-scripts", "--project", "P"},
         [](AppOptions& o) {
             o.mode = Mode::Headless;
             o.project = "P";
             o.buildScripts = true;
         }},
        {"--simulate",
         {"--headless", "--project", "P", "--simulate", "2.5"},
         [](AppOptions& o) {
             o.mode = Mode::Headless;
             o.project = "P";
             // Records are compared with exact equality of doubles, which 2.5 meets because it has
             // an exact binary form.
             o.simulateSeconds = 2.5;
         }},
        {"--render with size limits",
         {"--headless", "--project", "P", "--render", "o.png", "--width", "16384", "--height", "1"},
         [](AppOptions& o) {
             o.mode = Mode::Headless;
             o.project = "P";
             o.renderOutput = "o.png";
             // Both ends of the accepted size range in one case, the largest for one side and the
             // smallest for the other.
             o.width = 16384;
             o.height = 1;
         }},
        {"--width 0 outside headless",
         {"--width", "0", "--height", "99999"},
         [](AppOptions& o) {
             // The size limits belong to the headless branch, so in Hub mode both numbers are
             // stored unchecked, though either would be refused with --headless.
             o.width = 0;
             o.height = 99999;
         }},
        {"--gpu 0", {"--gpu", "0"}, [](AppOptions& o) { o.gpu = 0; }},
        {"--gpu largest", {"--gpu", "4294967295"}, [](AppOptions& o) { o.gpu = 4294967295u; }},
        {"--validation", {"--validation"}, [](AppOptions& o) { o.validation = true; }},
        {"--no-validation", {"--no-validation"}, [](AppOptions& o) { o.validation = false; }},
        {"--no-vsync", {"--no-vsync"}, [](AppOptions& o) { o.vsync = false; }},
        {"--log-level trace", {"--log-level", "trace"}, [](AppOptions& o) { o.logLevel = LogLevel::Trace; }},
        {"--log-level debug", {"--log-level", "debug"}, [](AppOptions& o) { o.logLevel = LogLevel::Debug; }},
        {"--log-level info", {"--log-level", "info"}, [](AppOptions& o) { o.logLevel = LogLevel::Info; }},
        {"--log-level warn", {"--log-level", "warn"}, [](AppOptions& o) { o.logLevel = LogLevel::Warn; }},
        {"--log-level error", {"--log-level", "error"}, [](AppOptions& o) { o.logLevel = LogLevel::Error; }},

        // Repeated options: later values replace earlier ones, flags stay set.
        {"--editor twice",
         {"--editor", "A", "--editor", "B"},
         [](AppOptions& o) {
             // Two --editor options count as one mode option, and the second path replaces the
             // first.
             o.mode = Mode::Editor;
             o.project = "B";
         }},
        {"--editor then --project",
         {"--editor", "A", "--project", "B"},
         [](AppOptions& o) {
             // Both options write the same field, so the last path wins, while the mode option
             // from --editor remains noted.
             o.mode = Mode::Editor;
             o.project = "B";
         }},
        {"--headless twice",
         {"--headless", "--headless"},
         [](AppOptions& o) {
             // Setting the flag again changes nothing: the count of mode options is 1, so the run
             // is not refused as a mixture.
             o.mode = Mode::Headless;
             o.info = true;
         }},
        {"--help twice", {"--help", "-h"}, [](AppOptions& o) { o.help = true; }},
        {"--gpu twice", {"--gpu", "1", "--gpu", "2"}, [](AppOptions& o) { o.gpu = 2; }},
        {"--validation then --no-validation",
         {"--validation", "--no-validation"},
         [](AppOptions& o) { o.validation = false; }},
        {"--no-validation then --validation",
         {"--no-validation", "--validation"},
         [](AppOptions& o) { o.validation = true; }},
        {"--log-level twice",
         {"--log-level", "trace", "--log-level", "error"},
         [](AppOptions& o) { o.logLevel = LogLevel::Error; }},
        {"--join emptied again", {"--join", "h:1", "--join", ""}, [](AppOptions&) {}},
        {"--host twice",
         {"--host", "1", "--host", "2", "--project", "P"},
         [](AppOptions& o) {
             // Port 2 replaces port 1; a second --host is not an error.
             o.mode = Mode::Editor;
             o.project = "P";
             o.hostPort = 2;
         }},

        // Values: empty, a single "-", or beginning with one hyphen; bytes kept as given.
        {"empty value", {"--name", ""}, [](AppOptions&) {}},
        {"single hyphen value", {"--name", "-"}, [](AppOptions& o) { o.projectName = "-"; }},
        {"value beginning with one hyphen", {"--name", "-x"}, [](AppOptions& o) { o.projectName = "-x"; }},
        {"option name as value after one hyphen", {"--password", "-h"}, [](AppOptions& o) { o.password = "-h"; }},
        {"join address of a single hyphen",
         {"--join", "-"},
         [](AppOptions& o) {
             // A lone hyphen is a non-empty address and so counts as a join, unlike the emptied
             // address above, which falls back to the Hub.
             o.mode = Mode::Join;
             o.joinAddress = "-";
         }},
        {"bytes unchanged",
         {"--user", bytes, "--project", bytes},
         [&bytes](AppOptions& o) {
             // The project is judged only by being non-empty, so unusual bytes open the editor
             // like any other path. The lambda may hold a reference to bytes because both live in
             // the same test body.
             o.mode = Mode::Editor;
             o.user = bytes;
             o.project = bytes;
         }},

        // Numbers.
        {"leading zeros",
         {"--gpu", "007", "--width", "0000000000000000000000001"},
         [](AppOptions& o) {
             // The base is fixed at 10, so the leading zeros do not make this octal. Nor does the
             // long run of zeros in the width overflow, since the value it stands for is 1.
             o.gpu = 7;
             o.width = 1;
         }},
        {"port with leading zeros",
         {"--project", "P", "--host", "00080"},
         [](AppOptions& o) {
             o.mode = Mode::Editor;
             o.project = "P";
             // The zeros do not count as digits of the port: 00080 reads as 80, well inside the
             // range.
             o.hostPort = 80;
         }},
        {"--simulate 0 asks for nothing",
         {"--headless", "--simulate", "0"},
         [](AppOptions& o) {
             o.mode = Mode::Headless;
             // Zero seconds are not above 0.0, so no work is requested: the run needs no project
             // and falls back to info.
             o.info = true;
         }},
        {"--simulate negative asks for nothing",
         {"--headless", "--simulate", "-3"},
         [](AppOptions& o) {
             o.mode = Mode::Headless;
             o.info = true;
             // The reader sets an upper limit only, so -3 is a valid number and is stored as
             // given. It does not count as work, hence the info default and no demand for a
             // project.
             o.simulateSeconds = -3;
         }},
        {"--simulate largest",
         {"--headless", "--project", "P", "--simulate", "1e6"},
         [](AppOptions& o) {
             o.mode = Mode::Headless;
             o.project = "P";
             // Equal to kMaxSimulateSeconds. The limit itself is accepted because the reader
             // refuses only what is greater.
             o.simulateSeconds = 1e6;
         }},
        {"--simulate forms",
         {"--simulate", ".5", "--simulate", "5.", "--simulate", "1E-3"},
         [](AppOptions& o) { o.simulateSeconds = 1e-3; }},
        {"--simulate tiny but positive",
         {"--headless", "--project", "P", "--simulate", "1e-310"},
         [](AppOptions& o) {
             o.mode = Mode::Headless;
             o.project = "P";
             // Below the smallest normal double but still representable, so it is read without an
             // error. Being above zero, it counts as work and needs the project.
             o.simulateSeconds = 1e-310;
         }},
    };
    for (const Case& c : cases) {
        // The cases share the assertions below, so the name in the trace is what tells a failing
        // one from the rest.
        SCOPED_TRACE(c.name);
        const Result<AppOptions> parsed = parseCommandLine(c.args);
        // A refusal here ends the whole test, so the cases after it are not run; a mere difference
        // in the record lets the loop go on.
        ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
        // A fresh record for each case, so that nothing set by one expect function reaches the
        // next.
        AppOptions expected;
        c.expect(expected);
        EXPECT_EQ(*parsed, expected);
    }
}

// Compares complete messages rather than just the presence of an error, because many command lines
// break more than one rule and the message shows which check came first. The wording is written
// out again here, so a change in the parser needs the same change in this table.
TEST(CommandLine, RefusedCommandLinesNameTheirCause)
{
    struct Case {
        Args args;
        const char* message;
    };
    // The bytes are not valid UTF-8 and must come back unchanged inside the message.
    const std::string nonUtf8("\xff\xfe", 2);
    // Also expected for "--editor P --play --host 1", since the count of mode options is checked
    // before the port's needs.
    const char* const exclusive = "--editor, --play, --headless and --join are mutually exclusive";
    // An empty project path counts as none, so --editor "" with a port ends here although --editor
    // was given.
    const char* const hostNeedsEditor =
        "--host needs a project opened in the editor (--editor <project> --host <port>)";
    // --import with an empty value belongs here too: the list then has one entry, even if an empty
    // one, so work was asked for and the project is missing.
    const char* const actionsNeedProject =
        "--render/--validate/--simulate/--import/--build-scripts require --project <path>";
    // Comes after the project check. "--render o.png --width 0" complains about the project when
    // none is given, and about the size once there is one.
    const char* const sizeRange = "--width/--height must be between 1 and 16384";
    // A port can fail in two ways. 4294967296 does not fit 32 bits and is reported as not a
    // number, while 4294967295 is read correctly and then refused with this message.
    const char* const portRange = "--host needs a port between 1 and 65535";
    // The seconds fail at different points of the reader. 1e400 and 1e-400 are out of range for a
    // double, one too large and one too close to zero. "inf" and "nan" are read as values and then
    // fail the finite test. "0x1p3" and "1e" leave text over after the leading digit, and 1e7 is a
    // good number beyond the longest run.
    const Case cases[] = {
        // Anything that is not exactly an option name.
        {{"P"}, "unknown argument 'P' (see --help)"},
        {{""}, "unknown argument '' (see --help)"},
        {{"-"}, "unknown argument '-' (see --help)"},
        {{"--"}, "unknown argument '--' (see --help)"},
        {{"-x"}, "unknown argument '-x' (see --help)"},
        {{"-H"}, "unknown argument '-H' (see --help)"},
        {{"--Help"}, "unknown argument '--Help' (see --help)"},
        {{"--help "}, "unknown argument '--help ' (see --help)"},
        {{"--gpu=1"}, "unknown argument '--gpu=1' (see --help)"},
        {{"--editorP"}, "unknown argument '--editorP' (see --help)"},
        {{"-h--version"}, "unknown argument '-h--version' (see --help)"},
        {{"--info", "stray.oscene"}, "unknown argument 'stray.oscene' (see --help)"},
        {{nonUtf8}, "unknown argument '\xff\xfe' (see --help)"},

        // Values that look like the next option.
        {{"--name", "--x"}, "--name requires a value"},
        {{"--name", "--"}, "--name requires a value"},
        {{"--editor", "--play"}, "--editor requires a value"},
        {{"--project", "P", "--join"}, "--join requires a value"},

        // Unsigned numbers.
        {{"--gpu", ""}, "--gpu expects a number, got ''"},
        {{"--gpu", "-1"}, "--gpu expects a number, got '-1'"},
        {{"--gpu", "+1"}, "--gpu expects a number, got '+1'"},
        {{"--gpu", " 1"}, "--gpu expects a number, got ' 1'"},
        {{"--gpu", "1 "}, "--gpu expects a number, got '1 '"},
        {{"--gpu", "0x10"}, "--gpu expects a number, got '0x10'"},
        {{"--gpu", "1e3"}, "--gpu expects a number, got '1e3'"},
        {{"--gpu", "1.0"}, "--gpu expects a number, got '1.0'"},
        {{"--gpu", "4294967296"}, "--gpu expects a number, got '4294967296'"},
        {{"--gpu", "99999999999999999999999"}, "--gpu expects a number, got '99999999999999999999999'"},
        {{"--width", "wide"}, "--width expects a number, got 'wide'"},
        {{"--height", "-"}, "--height expects a number, got '-'"},
        {{"--host", "abc"}, "--host expects a number, got 'abc'"},
        {{"--host", "4294967296"}, "--host expects a number, got '4294967296'"},
        {{"--host", "0"}, portRange},
        {{"--host", "65536"}, portRange},
        {{"--host", "4294967295"}, portRange},

        // Seconds: the number forms, and nothing endless or beyond the longest run.
        {{"--simulate", ""}, "--simulate expects a number, got ''"},
        {{"--simulate", "+1"}, "--simulate expects a number, got '+1'"},
        {{"--simulate", " 1"}, "--simulate expects a number, got ' 1'"},
        {{"--simulate", "1 "}, "--simulate expects a number, got '1 '"},
        {{"--simulate", "1,5"}, "--simulate expects a number, got '1,5'"},
        {{"--simulate", "1e"}, "--simulate expects a number, got '1e'"},
        {{"--simulate", "0x1p3"}, "--simulate expects a number, got '0x1p3'"},
        {{"--simulate", "ten"}, "--simulate expects a number, got 'ten'"},
        {{"--simulate", "inf"}, "--simulate expects a number, got 'inf'"},
        {{"--simulate", "-inf"}, "--simulate expects a number, got '-inf'"},
        {{"--simulate", "infinity"}, "--simulate expects a number, got 'infinity'"},
        {{"--simulate", "nan"}, "--simulate expects a number, got 'nan'"},
        {{"--simulate", "1e400"}, "--simulate expects a number, got '1e400'"},
        {{"--simulate", "1e-400"}, "--simulate expects a number, got '1e-400'"},
        {{"--simulate", "1000000.5"}, "--simulate expects a number, got '1000000.5'"},
        {{"--simulate", "1e7"}, "--simulate expects a number, got '1e7'"},

        // Log levels.
        {{"--log-level", "Info"}, "unknown log level 'Info' (trace|debug|info|warn|error)"},
        {{"--log-level", "fatal"}, "unknown log level 'fatal' (trace|debug|info|warn|error)"},
        {{"--log-level", ""}, "unknown log level '' (trace|debug|info|warn|error)"},
        {{"--log-level", "warning"}, "unknown log level 'warning' (trace|debug|info|warn|error)"},

        // Mode combinations.
        {{"--editor", "P", "--play"}, exclusive},
        {{"--headless", "--join", "h:1"}, exclusive},
        {{"--editor", "P", "--headless"}, exclusive},
        {{"--project", "P", "--play", "--join", "h:1"}, exclusive},
        {{"--host", "7777"}, hostNeedsEditor},
        {{"--editor", "", "--host", "7777"}, hostNeedsEditor},
        {{"--project", "P", "--play", "--host", "1"}, hostNeedsEditor},
        {{"--project", "P", "--headless", "--host", "1"}, hostNeedsEditor},
        {{"--project", "P", "--join", "h:1", "--host", "1"}, hostNeedsEditor},
        {{"--play"}, "--play requires --project <path>"},
        {{"--play", "--project", ""}, "--play requires --project <path>"},
        {{"--headless", "--validate"}, actionsNeedProject},
        {{"--headless", "--render", "o.png"}, actionsNeedProject},
        {{"--headless", "--simulate", "1"}, actionsNeedProject},
        {{"--headless", "--import", ""}, actionsNeedProject},
        {{"--headless", "--build-scripts"}, actionsNeedProject},
        {{"--headless", "--width", "0"}, sizeRange},
        {{"--headless", "--height", "16385"}, sizeRange},
        {{"--headless", "--height", "0"}, sizeRange},
        {{"--headless", "--width", "4294967295"}, sizeRange},

        // The first failing check wins.
        {{"--bogus", "--gpu", "x"}, "unknown argument '--bogus' (see --help)"},
        {{"--gpu", "x", "--bogus"}, "--gpu expects a number, got 'x'"},
        {{"--host", "0", "--play"}, portRange},
        {{"--log-level", "fatal", "--editor", "P", "--play"},
         "unknown log level 'fatal' (trace|debug|info|warn|error)"},
        {{"--help", "--play"}, "--play requires --project <path>"},
        {{"--version", "--editor", "P", "--play"}, exclusive},
        {{"--editor", "P", "--play", "--host", "1"}, exclusive},
        {{"--play", "--host", "1"}, hostNeedsEditor},
        {{"--headless", "--render", "o.png", "--width", "0"}, actionsNeedProject},
        {{"--headless", "--project", "P", "--render", "o.png", "--width", "0"}, sizeRange},
    };
    for (const Case& c : cases) {
        // These cases have no names, so the joined arguments identify them. They are passed as a
        // value to be formatted, not as the format itself.
        SCOPED_TRACE(fmt::format("{}", fmt::join(c.args, " ")));
        const Result<AppOptions> parsed = parseCommandLine(c.args);
        // Guards the next line, as there is an error to read only when no options came back.
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error().message, c.message);
    }
}

// The list is kept by hand and matches the rules in the parser's table that take a value; a new
// option of that kind has to be added here to be covered.
TEST(CommandLine, EveryValueOptionRefusesAMissingValue)
{
    const char* const valueOptions[] = {
        "--editor",   "--project", "--join",     "--host",   "--user",  "--password", "--create", "--name",
        "--template", "--import",  "--simulate", "--render", "--width", "--height",   "--gpu",    "--log-level",
    };
    for (const char* option : valueOptions) {
        SCOPED_TRACE(option);
        const std::string message = fmt::format("{} requires a value", option);
        // The value is absent in three ways: the list ends, another option follows, or a bare "--"
        // stands in its place. In the last list --info comes first, so the option is also met away
        // from the start.
        for (const Args& args : {Args{option}, Args{option, "--info"}, Args{"--info", option, "--"}}) {
            const Result<AppOptions> parsed = parseCommandLine(args);
            ASSERT_FALSE(parsed.has_value());
            EXPECT_EQ(parsed.error().message, message);
        }
        // One hyphen is a value, not an option: every option takes it (some then refuse it as a number).
        const Result<AppOptions> single = parseCommandLine({option, "-"});
        // Rules out one message only. "--name -" is accepted and "--gpu -" is refused as a number,
        // and both are fine here; what must not happen is that the hyphen is taken for a missing
        // value.
        if (!single) {
            EXPECT_NE(single.error().message, message);
        }
    }
}

// Argument lists are untrusted text: whatever they hold, the answer is options or an error.
TEST(CommandLine, AnyArgumentListGivesOptionsOrAnError)
{
    // Mixes the option names with values at the edges of the readers: empty text, hyphens, numbers
    // just past the port and 32-bit limits. The entries that look like format strings end up
    // quoted in error messages, where they must be treated as plain text and not be interpreted.
    const std::vector<std::string> pieces = {
        "--help",
        "-h",
        "--version",
        "--editor",
        "--project",
        "--play",
        "--headless",
        "--join",
        "--host",
        "--user",
        "--password",
        "--info",
        "--create",
        "--name",
        "--template",
        "--import",
        "--validate",
        "--build-scripts",
        "--simulate",
        "--render",
        "--width",
        "--height",
        "--gpu",
        "--validation",
        "--no-validation",
        "--no-vsync",
        "--log-level",
        "",
        "-",
        "--",
        "0",
        "1",
        "65536",
        "4294967296",
        "1e308",
        "nan",
        "-1",
        "info",
        "P",
        "{}",
        "{:>999999999}",
        "%s%n",
    };
    // The seed is fixed, the generator's sequence is laid down by the standard, and the raw
    // numbers are reduced with % instead of a library distribution. The same lists are therefore
    // produced on each run, and a failure can be repeated.
    std::mt19937 random(20240611);
    for (int run = 0; run < 5000; ++run) {
        // Gives 0 to 7 arguments, so the empty list can come up as well.
        Args args(random() % 8);
        for (std::string& arg : args) {
            // About one argument in four is made of 0 to 11 arbitrary bytes, zero bytes included.
            // The others come from the pieces, because random bytes would seldom match an option
            // name and the parse would mostly end at its first argument.
            if (random() % 4 == 0) {
                arg.resize(random() % 12);
                for (char& c : arg) {
                    c = static_cast<char>(random() % 256);
                }
            } else {
                arg = pieces[random() % pieces.size()];
            }
        }
        // Declared outside the assertion because the result is examined after it, and a variable
        // declared inside the macro's statement would be gone by then.
        Result<AppOptions> parsed;
        ASSERT_NO_THROW(parsed = parseCommandLine(args));
        // Either outcome is acceptable for a random list. The test asks only that nothing is
        // thrown and that a refusal says something.
        if (!parsed) {
            EXPECT_FALSE(parsed.error().message.empty());
        }
    }
}

} // namespace
} // namespace orvane::app
