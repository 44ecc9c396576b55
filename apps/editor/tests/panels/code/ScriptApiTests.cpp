// The completion table of the scripting interface: its groups and the properties the
// completion relies on, and that it still follows the SDK header the script build
// compiles against.

#include <map>
#include <set>
#include <string>
#include <vector>

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "code/ScriptApi.h"

namespace orvane::editor {
namespace {

using Scope = ScriptApiEntry::Scope;

// Keeps the order of the table and any repeated name. The check for repeats and the comparison
// with the header's enums depend on both.
std::vector<std::string> namesOf(Scope scope)
{
    std::vector<std::string> names;
    for (const ScriptApiEntry& entry : scriptApi()) {
        if (entry.scope == scope) {
            names.emplace_back(entry.name);
        }
    }
    return names;
}

TEST(ScriptApi, GroupsInOrderWithTheirCounts)
{
    const std::span<const ScriptApiEntry> table = scriptApi();
    // Two calls must hand out the same storage: the table is not built anew for each caller.
    EXPECT_EQ(table.data(), scriptApi().data());
    // The size is asserted, not just expected, because front() and back() below are undefined on
    // an empty span.
    ASSERT_EQ(table.size(), 180u);
    EXPECT_STREQ(table.front().name, "start");
    EXPECT_EQ(table.back().scope, Scope::MouseButton);
    EXPECT_STREQ(table.back().name, "Middle");

    std::map<int, int> counts;
    std::vector<Scope> groups;
    for (const ScriptApiEntry& entry : table) {
        ++counts[static_cast<int>(entry.scope)];
        // A scope is added whenever it differs from the one before it. A group split in two by
        // entries of another scope would thus appear twice and fail the comparison below, even
        // with correct counts.
        if (groups.empty() || groups.back() != entry.scope) {
            groups.push_back(entry.scope);
        }
    }
    // The keys are the numeric values of the scopes. The counts add up to the table's size: 111 +
    // 10 + 48 + 3 + 8 = 180.
    EXPECT_EQ(counts, (std::map<int, int>{{0, 111}, {1, 10}, {2, 48}, {3, 3}, {4, 8}}));
    EXPECT_EQ(groups,
              (std::vector<Scope>{Scope::Behaviour, Scope::Type, Scope::Member, Scope::Key, Scope::MouseButton}));

    // A set drops repeats, so it is smaller than the list if a name occurs twice. Names are
    // compared within one scope only; two scopes may share a name.
    for (const Scope scope : groups) {
        const std::vector<std::string> names = namesOf(scope);
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size())
            << "a name repeats in scope " << static_cast<int>(scope);
    }
}

TEST(ScriptApi, SignaturesAndDocsKeepTheRulesCompletionNeeds)
{
    // The functions whose signature contains "()". The set is compared for equality at the end, so
    // a new function without parameters has to be added here, and one that gains a parameter has
    // to be taken out.
    const std::set<std::string> emptyLists = {"start",          "entity",        "position",
                                              "rotation",       "scale",         "velocity",
                                              "grounded",       "screenSize",    "gamepadConnected",
                                              "deleteAllSaves", "stopMoving",    "isMoving",
                                              "playTimeline",   "stopTimeline",  "timelinePlaying",
                                              "timelineTime",   "language",      "languages",
                                              "openGameMenu",   "gameMenuOpen",  "openGameSettings",
                                              "vehicleSpeed",   "isRagdoll",     "particleCount",
                                              "mousePosition",  "stopAnimation", "animationPlaying",
                                              "animState",      "playSound",     "stopSound",
                                              "soundPlaying",   "mouseDelta",    "time"};
    std::set<std::string> overrides;
    std::set<std::string> withEmptyList;
    for (const ScriptApiEntry& entry : scriptApi()) {
        const std::string name = entry.name;
        const std::string signature = entry.signature;
        const std::string doc = entry.doc;
        SCOPED_TRACE(signature);
        // Keys and mouse buttons carry no description and leave with continue. The other scopes
        // leave with break and reach the two checks of the description after the switch.
        switch (entry.scope) {
        case Scope::Key:
            EXPECT_EQ(signature, "Key::" + name);
            EXPECT_TRUE(doc.empty());
            continue;
        case Scope::MouseButton:
            EXPECT_EQ(signature, "MouseButton::" + name);
            EXPECT_TRUE(doc.empty());
            continue;
        case Scope::Behaviour: {
            // The name must be followed directly by its parenthesis and must not open the
            // signature. For a function f, "void f(" is found at 5 and passes, while "f(" alone is
            // found at 0 and fails.
            const std::size_t at = signature.find(name + "(");
            ASSERT_NE(at, std::string::npos) << "a declaration names the function and opens its list";
            EXPECT_GT(at, 0u) << "the return type comes first";
            EXPECT_NE(signature.find(')'), std::string::npos);
            if (signature.find("override") != std::string::npos) {
                overrides.insert(name);
            }
            if (signature.find("()") != std::string::npos) {
                withEmptyList.insert(name);
            }
            break;
        }
        case Scope::Member:
            // Comparing the two truth values checks both directions: "length" must end in a
            // parenthesis, as a function does, and every other member must not.
            EXPECT_EQ(signature.ends_with(')'), name == "length");
            break;
        case Scope::Type:
            break;
        }
        EXPECT_FALSE(doc.empty());
        // "moves it" passes and "moves it." fails, but a description that ends in three dots is
        // allowed.
        EXPECT_TRUE(!doc.ends_with('.') || doc.ends_with("...")) << "a phrase, not a sentence";
    }
    EXPECT_EQ(overrides, (std::set<std::string>{"start", "update", "onCollision"}));
    EXPECT_EQ(withEmptyList, emptyLists);
}

// The SDK header as the build tree ships it beside the programs.
QString sdkHeader()
{
    // The path is compiled in by the build. A file that cannot be opened gives an empty string,
    // which the test using it turns into a failure that prints the path.
    QFile file(QStringLiteral(ORVANE_EDITOR_TEST_SDK_HEADER));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// Takes the text between the braces of an enum declared with int as its underlying type, splits it
// at the commas and trims the pieces. "A, B," gives A and B, as the blank piece after the last
// comma is dropped. An enum that is not found gives an empty list.
QStringList enumMembers(const QString& header, const QString& name)
{
    const QRegularExpression pattern(QStringLiteral("enum class ") + name +
                                     QStringLiteral(R"(\s*:\s*int\s*\{([^}]*)\})"));
    const QRegularExpressionMatch match = pattern.match(header);
    QStringList members;
    for (const QString& member : match.captured(1).split(QLatin1Char(','))) {
        if (!member.trimmed().isEmpty()) {
            members << member.trimmed();
        }
    }
    return members;
}

TEST(ScriptApi, FollowsTheSdkHeader)
{
    const QString header = sdkHeader();
    ASSERT_FALSE(header.isEmpty()) << ORVANE_EDITOR_TEST_SDK_HEADER;

    const qsizetype begin = header.indexOf(QStringLiteral("class Behaviour {"));
    ASSERT_GE(begin, 0);
    // The class ends at the first closing brace that stands at the start of a line. The indented
    // end of a nested type does not match, so the cut does not stop early.
    const qsizetype end = header.indexOf(QStringLiteral("\n};"), begin);
    ASSERT_GT(end, begin);
    const QString behaviour = header.mid(begin, end - begin);
    for (const std::string& name : namesOf(Scope::Behaviour)) {
        // The word boundary and the parenthesis keep longer names from counting: a search for
        // "move" matches neither "moveBy(" nor "remove(". This direction alone is checked, so a
        // function of the class that the table lacks is not reported.
        const QRegularExpression declaration(QStringLiteral(R"(\b%1\s*\()").arg(QString::fromStdString(name)));
        EXPECT_TRUE(declaration.match(behaviour).hasMatch()) << name << " is not declared in Behaviour";
    }

    const auto asList = [](const std::vector<std::string>& names) {
        QStringList list;
        for (const std::string& name : names) {
            list << QString::fromStdString(name);
        }
        return list;
    };
    // For the enums the whole lists are compared: the table must have the same members as the
    // header and in the same order.
    EXPECT_EQ(asList(namesOf(Scope::Key)), enumMembers(header, QStringLiteral("Key")));
    EXPECT_EQ(asList(namesOf(Scope::MouseButton)), enumMembers(header, QStringLiteral("MouseButton")));
}

} // namespace
} // namespace orvane::editor
