/*
 * Pins down how named actions and axes are answered from raw input, and how a project's
 * Config/Input.json changes their bindings. beginStep() samples an InputState once per simulation
 * step; down(), pressed() and axis() then answer from that sample until the next step. Settings
 * travel the other way, from JSON text through apply() or forProject() into the binding tables,
 * and back out through toJson(). Several tests check that the two sides stay separate, so that
 * changing bindings does not disturb what was already sampled.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/core/JsonText.h>
#include <orvane/input/InputState.h>
#include <orvane/runtime/InputActions.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

namespace orvane::runtime_tests {
namespace {

// Turns bindings into their text names in list order, duplicates included, so a test can compare
// them with what the settings file says.
std::vector<std::string> names(const InputActions::BindingList& list)
{
    std::vector<std::string> result;
    for (const InputBinding& binding : list) {
        result.push_back(binding.name());
    }
    return result;
}

// Can be called repeatedly on one project: existing folders are accepted and the file is written
// anew. The returned path is what error messages are expected to start with.
std::filesystem::path writeSettings(const test::TempDir& project, std::string_view text)
{
    std::filesystem::create_directories(project / "Config");
    const auto file = project / "Config" / "Input.json";
    test::writeFileBytes(file, text);
    return file;
}

TEST(InputActions, QueriesAnswerNothingBeforeTheFirstStepAndWithoutInput)
{
    InputActions actions = InputActions::defaults();
    EXPECT_FALSE(actions.down("Jump"));
    EXPECT_FALSE(actions.pressed("Jump"));
    EXPECT_EQ(actions.axis("MoveX"), 0.0f);

    // A step without any input source is allowed and reads as nothing held.
    actions.beginStep(nullptr);
    EXPECT_FALSE(actions.down("Jump"));
    EXPECT_FALSE(actions.pressed("Jump"));
    EXPECT_EQ(actions.axis("MoveX"), 0.0f);

    InputState input;
    // Space is really down here, so the false answers below come from the unknown names and not
    // from idle input.
    input.setKey(Key::Space, true);
    actions.beginStep(&input);
    EXPECT_FALSE(actions.down("NoSuchAction"));
    EXPECT_FALSE(actions.pressed("NoSuchAction"));
    EXPECT_EQ(actions.axis("NoSuchAxis"), 0.0f);
}

TEST(InputActions, APressIsReportedOnceWhetherHeldOrOverBetweenSteps)
{
    InputActions actions = InputActions::defaults();
    InputState input;
    // Presses made before the first step are history: only what is down counts.
    input.setKey(Key::Space, true);
    input.setKey(Key::Space, false);
    actions.beginStep(&input);
    EXPECT_FALSE(actions.pressed("Jump"));

    // Held over three steps: pressed on the first only, down on all.
    input.setKey(Key::Space, true);
    std::vector<bool> pressed;
    for (int step = 0; step < 3; ++step) {
        actions.beginStep(&input);
        pressed.push_back(actions.pressed("Jump"));
        EXPECT_TRUE(actions.down("Jump"));
    }
    EXPECT_EQ(pressed, (std::vector<bool>{true, false, false}));

    // Released, then pressed and released again between two steps: never seen down,
    // still pressed once.
    input.setKey(Key::Space, false);
    actions.beginStep(&input);
    EXPECT_FALSE(actions.pressed("Jump"));
    input.setKey(Key::Space, true);
    input.setKey(Key::Space, false);
    // Two full presses fall between the steps, yet pressed() is a yes or no per step: it answers
    // true once, and the second press is not carried over to the next step.
    input.setKey(Key::Space, true);
    input.setKey(Key::Space, false);
    actions.beginStep(&input);
    EXPECT_TRUE(actions.pressed("Jump"));
    EXPECT_FALSE(actions.down("Jump"));
    actions.beginStep(&input);
    EXPECT_FALSE(actions.pressed("Jump"));

    // A second binding of the same action, and an analogue one past half travel.
    input.setGamepadButton(GamepadButton::A, true);
    actions.beginStep(&input);
    EXPECT_TRUE(actions.pressed("Jump"));
    input.setGamepadAxis(GamepadAxis::RightTrigger, 0.7f);
    actions.beginStep(&input);
    EXPECT_TRUE(actions.pressed("Fire"));
    // The trigger still rests at 0.7. Staying past the threshold is a hold, not another press,
    // just as for a key.
    actions.beginStep(&input);
    EXPECT_FALSE(actions.pressed("Fire"));
}

TEST(InputActions, AxesPreferKeysUnlessTheStickIsStrictlyStronger)
{
    struct Case {
        std::string name;
        std::vector<Key> keys;
        float stick; // LeftX, or LeftY for MoveY
        std::string axis;
        float expected;
    };
    // Keys are summed first, each worth 1 in its direction, and the stick replaces the sum only if
    // its magnitude is greater. With D held, a stick at -0.3 loses against 1, and so does one at
    // -1.0 because a tie goes to the keys. With A and D held the sum is 0, so a stick at 0.6 wins.
    // Inversion touches the stick alone: LeftY at -0.9 gives 0.9, while W gives 1.
    const std::vector<Case> cases{
        {"opposite keys cancel", {Key::A, Key::D}, 0.0f, "MoveX", 0.0f},
        {"key beats weaker stick", {Key::D}, -0.3f, "MoveX", 1.0f},
        {"equal magnitude keeps the key", {Key::D}, -1.0f, "MoveX", 1.0f},
        {"stick alone", {}, -0.4f, "MoveX", -0.4f},
        {"stick beats cancelled keys", {Key::A, Key::D}, 0.6f, "MoveX", 0.6f},
        {"stick up is positive on MoveY", {}, -0.9f, "MoveY", 0.9f},
        {"keys are never inverted", {Key::W}, 0.0f, "MoveY", 1.0f},
        {"stick beyond its range is clamped", {}, 3.0f, "MoveX", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh objects for each case keep held keys and stick positions from leaking into the
        // next one.
        InputActions actions = InputActions::defaults();
        InputState input;
        for (const Key key : c.keys) {
            input.setKey(key, true);
        }
        input.setGamepadAxis(c.axis == "MoveY" ? GamepadAxis::LeftY : GamepadAxis::LeftX, c.stick);
        actions.beginStep(&input);
        EXPECT_FLOAT_EQ(actions.axis(c.axis), c.expected);
    }
}

TEST(InputActions, ProjectFilesOverrideOnlyWhatTheyName)
{
    test::TempDir project;
    // Each entry tests one merge rule: Jump replaces a default list, Dash is new and has no
    // inputs, MoveX leaves out its key lists, and Zoom has no gamepad axis.
    writeSettings(project, R"({
        "actions": {"Jump": ["W", "Gamepad.Y", "W"], "Dash": []},
        "axes": {"MoveX": {"gamepad": "RightX", "invert": "yes"}, "Zoom": {"positive": ["Mouse.Middle"]}},
        "comment": "other keys are ignored"
    })");
    const auto loaded = InputActions::forProject(project.path());
    ASSERT_TRUE(loaded) << loaded.error().message;
    const InputActions defaults = InputActions::defaults();

    // Lists keep the file's order and duplicates; new entries are added.
    EXPECT_EQ(names(loaded->actions.at("Jump")), (std::vector<std::string>{"W", "Gamepad.Y", "W"}));
    EXPECT_TRUE(loaded->actions.at("Dash").empty());
    EXPECT_EQ(loaded->actions.at("Crouch"), defaults.actions.at("Crouch"));
    // Jump replaced an existing entry and only Dash was added, hence one more than the defaults.
    EXPECT_EQ(loaded->actions.size(), defaults.actions.size() + 1);

    // An axis entry is taken whole: the default key lists are gone, and a non-boolean
    // "invert" counts as false.
    const InputActions::Axis& moveX = loaded->axes.at("MoveX");
    EXPECT_TRUE(moveX.negative.empty());
    EXPECT_TRUE(moveX.positive.empty());
    EXPECT_EQ(moveX.gamepad, GamepadAxis::RightX);
    EXPECT_FALSE(moveX.invert);
    EXPECT_FALSE(loaded->axes.at("Zoom").gamepad.has_value());
    EXPECT_EQ(names(loaded->axes.at("MoveY").positive), names(defaults.axes.at("MoveY").positive));
}

TEST(InputActions, MissingOrEmptySettingsGiveTheDefaults)
{
    const InputActions defaults = InputActions::defaults();
    test::TempDir project;
    // Three routes to the defaults: an empty project path, a file with an empty object, and a file
    // whose "axes" is empty. The last shows that an empty section removes nothing.
    for (const std::string text : {"", "{}", R"({"axes": {}})"}) {
        SCOPED_TRACE(text);
        if (!text.empty()) {
            writeSettings(project, text);
        }
        const auto loaded = InputActions::forProject(text.empty() ? std::filesystem::path() : project.path());
        ASSERT_TRUE(loaded) << loaded.error().message;
        // Comparing the JSON form covers each action and axis at once.
        EXPECT_EQ(loaded->toJson(), defaults.toJson());
    }
    // A folder where the file should be is no settings file.
    test::TempDir other;
    std::filesystem::create_directories(other / "Config" / "Input.json");
    EXPECT_TRUE(InputActions::forProject(other.path()));
}

TEST(InputActions, BadSettingsFailWithTheFileAndTheProblem)
{
    struct Case {
        std::string text;
        std::string message; // after "<file>: "
    };
    // The cases go from the outermost value inwards: the document, a section, an entry, then a
    // single input. They also fix the spelling rules: "d" fails where "D" is meant because names
    // are case-sensitive, and a gamepad axis is written without the "Gamepad." prefix. The last
    // two show that trailing commas and comments are refused as in strict JSON.
    const std::vector<Case> cases{
        {"[1, 2]", "input settings must be a JSON object"},
        {R"({"actions": []})", "'actions' must be an object"},
        {R"({"actions": {"Jump": "Space"}})", "action Jump must be a list of inputs"},
        {R"({"actions": {"Jump": ["Space", "Spacebar"]}})", "action Jump: unknown input 'Spacebar'"},
        {R"({"actions": {"Jump": [32]}})", "action Jump: inputs are names such as \"Space\""},
        {R"({"axes": "MoveX"})", "'axes' must be an object"},
        {R"({"axes": {"MoveX": []}})", "axis MoveX must be an object"},
        {R"({"axes": {"MoveX": {"negative": {}}}})", "axis MoveX must be a list of inputs"},
        {R"({"axes": {"MoveX": {"positive": ["d"]}}})", "axis MoveX: unknown input 'd'"},
        {R"({"axes": {"MoveX": {"gamepad": "Gamepad.LeftX"}}})", "axis MoveX: unknown gamepad axis"},
        {R"({"axes": {"MoveX": {"gamepad": 0}}})", "axis MoveX: unknown gamepad axis"},
        {"{\"actions\": {\"Jump\": [\"Space\"],}}", "not valid JSON"},
        {"// comment\n{}", "not valid JSON"},
    };
    test::TempDir project;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto file = writeSettings(project, c.text);
        const auto loaded = InputActions::forProject(project.path());
        ASSERT_FALSE(loaded);
        // The whole message is compared, so both the path prefix and the wording are fixed;
        // changing either means updating this table.
        EXPECT_EQ(loaded.error().message, file.string() + ": " + c.message);
    }
}

TEST(InputActions, EntriesBeforeAFailureStayAppliedInTheObject)
{
    InputActions actions = InputActions::defaults();
    // Aim precedes Jump both in the text and in sorted key order, so it is applied before Jump
    // fails for being a string instead of a list.
    const auto settings = parseJson(R"({"actions": {"Aim": ["Q"], "Jump": "Space"}})");
    ASSERT_TRUE(settings);
    ASSERT_FALSE(actions.apply(*settings));
    // apply() does not roll back. A caller that needs all or nothing should apply to a copy or
    // discard the object after a failure.
    EXPECT_EQ(names(actions.actions.at("Aim")), std::vector<std::string>{"Q"});
}

TEST(InputActions, ApplyingLeavesTheSamplingOfAReplacedActionAlone)
{
    InputActions actions = InputActions::defaults();
    InputState input;
    input.setKey(Key::Space, true);
    actions.beginStep(&input);
    ASSERT_TRUE(actions.pressed("Jump"));

    // Space stays bound to Jump and stays held throughout, so only the binding list changes
    // between the two steps.
    ASSERT_TRUE(actions.apply(*parseJson(R"({"actions": {"Jump": ["Space", "Enter"]}})")));
    EXPECT_TRUE(actions.pressed("Jump")); // decided at the last step
    actions.beginStep(&input);
    EXPECT_FALSE(actions.pressed("Jump")); // still held: no new press
}

TEST(InputActions, WritesEverySettingAndReadsItBack)
{
    const InputActions defaults = InputActions::defaults();
    const nlohmann::json written = defaults.toJson();
    const auto text = writeJson(written);
    ASSERT_TRUE(text);
    // Keys in byte order; "gamepad" only when set; empty lists as empty arrays.
    EXPECT_NE(text->find(R"("LookX": {
      "gamepad": "RightX",
      "invert": false,
      "negative": [],
      "positive": []
    })"),
              std::string::npos)
        << *text;
    // Bindings come out in list order rather than sorted. "Gamepad.LeftY-" is the negative half of
    // the stick, the same direction that MoveY reports as up.
    EXPECT_NE(text->find(R"("Up": [
      "Up",
      "Gamepad.DPadUp",
      "Gamepad.LeftY-"
    ])"),
              std::string::npos);

    // This object does not start from defaults(), so getting the same JSON back shows that the
    // written form is complete by itself.
    InputActions empty;
    ASSERT_TRUE(empty.apply(written));
    EXPECT_EQ(empty.toJson(), written);

    // An axis with no gamepad leaves the key out instead of writing null, which matters because
    // apply() refuses a "gamepad" value that is not an axis name.
    InputActions noGamepad;
    noGamepad.axes["Wheel"] = InputActions::Axis{};
    EXPECT_FALSE(noGamepad.toJson()["axes"]["Wheel"].contains("gamepad"));
}

TEST(InputActions, MovingKeepsTheSamplingState)
{
    InputActions actions = InputActions::defaults();
    InputState input;
    input.setKey(Key::Enter, true);
    actions.beginStep(&input);
    InputActions moved = std::move(actions);
    EXPECT_TRUE(moved.pressed("Submit"));
    EXPECT_TRUE(moved.down("Submit"));
    // Enter is still held. Had the move lost the previous sample, this step would take it for a
    // new press.
    moved.beginStep(&input);
    EXPECT_FALSE(moved.pressed("Submit"));
}

} // namespace
} // namespace orvane::runtime_tests
