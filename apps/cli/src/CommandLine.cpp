/*
 * Reads the arguments once from left to right, matching each against a table of options that write
 * into a shared parse state, and settles the mode in a second step. A rule sets a flag, stores its
 * text as given, or calls a setter that checks the value, mostly through the readers in
 * OptionValues.h. Since the mode checks wait for the end of the list, --play may come before or
 * after --project. The first error ends the work and is returned in place of the options.
 */
#include <orvane/cli/CommandLine.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "OptionValues.h"

namespace orvane::app {
namespace {

using Mode = AppOptions::Mode;

// The options being filled, and which mode options were given: the mode is decided only
// once every argument has been read.
struct ParseState {
    AppOptions options;
    // Set by --editor but not by --project, so that "--project P --play" does not count as two
    // modes.
    bool editorGiven = false;
    bool playGiven = false;
    bool headlessGiven = false;
};

// On failure the target keeps its earlier value. Its type is deduced apart from the value's, so a
// uint32_t can fill a plain field such as width or an optional such as gpu, which then counts as
// set even when the value is 0.
template <typename T>
Result<void> store(Result<T> read, auto& target)
{
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    target = *read;
    return {};
}

// Writes the same field as --project, so whichever of the two comes last names the project.
Result<void> setEditorProject(ParseState& state, std::string_view, const std::string& value)
{
    state.options.project = value;
    state.editorGiven = true;
    return {};
}

// Repeated --import options add up in the order given, whereas the other value options keep their
// last value.
Result<void> addImport(ParseState& state, std::string_view, const std::string& value)
{
    state.options.imports.push_back(value);
    return {};
}

Result<void> setHostPort(ParseState& state, std::string_view option, const std::string& value)
{
    const Result<std::uint32_t> port = parseUnsignedValue(option, value);
    if (!port) {
        return std::unexpected(port.error());
    }
    // The range is tested before narrowing: cast to 16 bits, 65536 would become 0 and 65537 would
    // pass as port 1.
    if (*port == 0 || *port > 65535) {
        return makeError("--host needs a port between 1 and 65535");
    }
    state.options.hostPort = static_cast<std::uint16_t>(*port);
    return {};
}

Result<void> setSimulateSeconds(ParseState& state, std::string_view option, const std::string& value)
{
    return store(parseSecondsValue(option, value), state.options.simulateSeconds);
}

Result<void> setWidth(ParseState& state, std::string_view option, const std::string& value)
{
    return store(parseUnsignedValue(option, value), state.options.width);
}

Result<void> setHeight(ParseState& state, std::string_view option, const std::string& value)
{
    return store(parseUnsignedValue(option, value), state.options.height);
}

Result<void> setGpu(ParseState& state, std::string_view option, const std::string& value)
{
    return store(parseUnsignedValue(option, value), state.options.gpu);
}

Result<void> setLogLevel(ParseState& state, std::string_view, const std::string& value)
{
    return store(parseLogLevelValue(value), state.options.logLevel);
}

// One recognised option, with exactly one way of applying it: a flag, a text stored as
// given, or a value that is checked (and may end parsing with an error).
struct OptionRule {
    std::string_view name;
    void (*flag)(ParseState&) = nullptr;
    std::string AppOptions::*text = nullptr;
    Result<void> (*checked)(ParseState&, std::string_view option, const std::string& value) = nullptr;

    // Text and checked rules both use up the argument that follows. An entry with none of the
    // three pointers set would count as taking a value and then be called through a null pointer.
    constexpr bool takesValue() const { return flag == nullptr; }
};

// --validation and --no-validation write the same optional, so the later one holds. There is no
// flag for --join: resolveMode recognises it by its non-empty address.
constexpr OptionRule kOptionRules[] = {
    {.name = "--help", .flag = [](ParseState& s) { s.options.help = true; }},
    {.name = "-h", .flag = [](ParseState& s) { s.options.help = true; }},
    {.name = "--version", .flag = [](ParseState& s) { s.options.version = true; }},
    {.name = "--editor", .checked = setEditorProject},
    {.name = "--project", .text = &AppOptions::project},
    {.name = "--play", .flag = [](ParseState& s) { s.playGiven = true; }},
    {.name = "--headless", .flag = [](ParseState& s) { s.headlessGiven = true; }},
    {.name = "--join", .text = &AppOptions::joinAddress},
    {.name = "--host", .checked = setHostPort},
    {.name = "--user", .text = &AppOptions::user},
    {.name = "--password", .text = &AppOptions::password},
    {.name = "--info", .flag = [](ParseState& s) { s.options.info = true; }},
    {.name = "--create", .text = &AppOptions::createDir},
    {.name = "--name", .text = &AppOptions::projectName},
    {.name = "--template", .text = &AppOptions::templateName},
    {.name = "--import", .checked = addImport},
    {.name = "--validate", .flag = [](ParseState& s) { s.options.validate = true; }},
    {.name = "--build-scripts", .flag = [](ParseState& s) { s.options.buildScripts = true; }},
    {.name = "--simulate", .checked = setSimulateSeconds},
    {.name = "--render", .text = &AppOptions::renderOutput},
    {.name = "--width", .checked = setWidth},
    {.name = "--height", .checked = setHeight},
    {.name = "--gpu", .checked = setGpu},
    {.name = "--validation", .flag = [](ParseState& s) { s.options.validation = true; }},
    {.name = "--no-validation", .flag = [](ParseState& s) { s.options.validation = false; }},
    {.name = "--no-vsync", .flag = [](ParseState& s) { s.options.vsync = false; }},
    {.name = "--log-level", .checked = setLogLevel},
};

// Compares whole names, case included, so "--gpu=1" and "--Help" find nothing. The pointer leads
// into the static table and needs no owner.
const OptionRule* findRule(std::string_view argument)
{
    for (const OptionRule& rule : kOptionRules) {
        if (rule.name == argument) {
            return &rule;
        }
    }
    return nullptr;
}

// A value may be empty or begin with a single "-", but "--" and anything longer that starts
// with "--" is taken for a forgotten value followed by the next option.
bool canBeValue(std::string_view argument)
{
    return !(argument.size() >= 2 && argument.starts_with("--"));
}

// Work that needs an existing project. createDir is not part of it, so --create runs without
// --project. Seconds count only above zero: "--simulate -3" is stored but asks for nothing.
bool asksHeadlessProjectWork(const AppOptions& options)
{
    return !options.renderOutput.empty() || options.validate || options.simulateSeconds > 0.0 ||
           !options.imports.empty() || options.buildScripts;
}

// The first failing check decides the error, so the order here is part of the behaviour.
Result<void> resolveMode(ParseState& state)
{
    AppOptions& options = state.options;
    // An empty address counts as no --join at all, so a later --join "" takes back an earlier one.
    const bool joinGiven = !options.joinAddress.empty();

    // Counts kinds of option, not occurrences: --headless given twice adds 1, while "--editor P
    // --play" adds up to 2 and is refused.
    const int modeOptions = int(state.editorGiven) + int(state.playGiven) + int(state.headlessGiven) + int(joinGiven);
    if (modeOptions > 1) {
        return makeError("--editor, --play, --headless and --join are mutually exclusive");
    }

    // A project path is enough here, with or without --editor. This comes before the plain --play
    // check, so "--play --host 1" gets the --host message.
    if (options.hostPort) {
        if (state.playGiven || state.headlessGiven || joinGiven || options.project.empty()) {
            return makeError("--host needs a project opened in the editor (--editor <project> --host <port>)");
        }
        options.mode = Mode::Editor;
        return {};
    }

    if (joinGiven) {
        options.mode = Mode::Join;
        return {};
    }

    if (state.headlessGiven) {
        options.mode = Mode::Headless;
        // Must run before the mode is used: "--headless --project P" names a project but no
        // action, and so ends up printing information.
        if (!options.info && options.createDir.empty() && !asksHeadlessProjectWork(options)) {
            options.info = true;
        }
        if (asksHeadlessProjectWork(options) && options.project.empty()) {
            return makeError("--render/--validate/--simulate/--import/--build-scripts require --project <path>");
        }
        constexpr std::uint32_t kMaxImageSide = 16384;
        // Applies to headless runs even without --render, and to no other mode; "--width 0" alone
        // is accepted.
        if (options.width < 1 || options.width > kMaxImageSide || options.height < 1 ||
            options.height > kMaxImageSide) {
            return makeError("--width/--height must be between 1 and 16384");
        }
        return {};
    }

    if (state.playGiven) {
        if (options.project.empty()) {
            return makeError("--play requires --project <path>");
        }
        options.mode = Mode::Play;
        return {};
    }

    // --editor with an empty value still selects the editor, with no project path.
    options.mode = (state.editorGiven || !options.project.empty()) ? Mode::Editor : Mode::Hub;
    return {};
}

} // namespace

Result<AppOptions> parseCommandLine(const std::vector<std::string>& args)
{
    ParseState state;
    for (std::size_t index = 0; index < args.size(); ++index) {
        const std::string& argument = args[index];
        const OptionRule* rule = findRule(argument);
        if (rule == nullptr) {
            return makeError("unknown argument '{}' (see --help)", argument);
        }
        if (!rule->takesValue()) {
            rule->flag(state);
            continue;
        }
        // The "-h" in "--password -h" is stored as the password and does not ask for help.
        if (index + 1 >= args.size() || !canBeValue(args[index + 1])) {
            return makeError("{} requires a value", rule->name);
        }
        // Advancing the index here keeps the loop from reading the value again as an option.
        const std::string& value = args[++index];
        if (rule->text != nullptr) {
            state.options.*(rule->text) = value;
        } else if (Result<void> applied = rule->checked(state, rule->name, value); !applied) {
            return std::unexpected(std::move(applied.error()));
        }
    }

    // Also runs when help was asked for, so "--help --play" ends in the error about --project.
    if (Result<void> resolved = resolveMode(state); !resolved) {
        return std::unexpected(resolved.error());
    }
    // The move is spelled out because a member of a local variable is not moved from implicitly;
    // without it the strings would be copied.
    return std::move(state.options);
}

} // namespace orvane::app
