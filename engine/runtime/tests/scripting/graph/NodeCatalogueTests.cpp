// The node catalogue: lookups, pin layouts the builders make, pin defaults and the
// number format of values.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/script/NodeCatalogue.h>

namespace orvane::test {
namespace {

using visual::findNode;
using visual::PinType;

// Checks the node catalogue as a single shared table: nodeLibrary hands out the same object on
// each call and findNode answers with a pointer into it, or null. The first two tests fix which
// ids exist and in what order. The later ones look nodes up by id and check their pins by
// position, so a pin added in front of another breaks them. Pin defaults and numbers are compared
// in their text form.
TEST(NodeCatalogue, FindsTypesByExactId)
{
    const auto& library = visual::nodeLibrary();
    ASSERT_FALSE(library.empty());
    // Comparing addresses shows that the table is not rebuilt per call. The pointer comparisons
    // with findNode below depend on that.
    EXPECT_EQ(&library, &visual::nodeLibrary());
    EXPECT_EQ(findNode("event.start"), &library.front());
    EXPECT_EQ(findNode("data.reroute")->id, "data.reroute");
    // Near misses: another case, a letter short, empty, a trailing space and a bare prefix. None
    // may match, so the lookup neither trims nor folds case nor accepts part of an id.
    for (const char* id : {"Event.start", "event.star", "", "event.start ", "event"}) {
        EXPECT_EQ(findNode(id), nullptr) << id;
    }

    // Events and flow open the catalogue.
    std::vector<std::string_view> ids;
    // The size check keeps a shorter catalogue from being read past its end. The test then fails
    // on the list comparison instead.
    for (std::size_t i = 0; i < library.size() && i < 16; ++i) {
        ids.push_back(library[i].id);
    }
    EXPECT_EQ(ids, (std::vector<std::string_view>{"event.start", "event.update", "event.collision", "event.key",
                                                  "event.action", "event.every", "event.timeline", "flow.branch",
                                                  "flow.sequence", "flow.for", "flow.doOnce", "flow.flipFlop",
                                                  "flow.delay", "flow.gate", "flow.reroute", "data.reroute"}));

    // The family record tables cover the rest; together they are the whole catalogue,
    // and every id finds its own record, so no id is taken twice.
    EXPECT_EQ(library.size(), 123u);
    for (const auto& def : library) {
        EXPECT_EQ(findNode(def.id), &def) << def.id;
    }
}

TEST(NodeCatalogue, ListsCategoriesInTheirOrder)
{
    // Editors group the catalogue by category in order of first appearance.
    std::vector<std::string_view> categories;
    // A category that comes back later is not added again, so this fixes the order of first
    // appearance without requiring each category to be one unbroken stretch.
    for (const auto& def : visual::nodeLibrary()) {
        if (std::find(categories.begin(), categories.end(), def.category) == categories.end()) {
            categories.push_back(def.category);
        }
    }
    EXPECT_EQ(categories, (std::vector<std::string_view>{"Events",    "Flow", "Variables", "Math",      "Logic",
                                                         "Vector",    "Text", "Entity",    "Physics",   "Character",
                                                         "Input",     "Time", "Audio",     "Animation", "Effects",
                                                         "Rendering", "HUD",  "Game",      "AI",        "Debug"}));
}

TEST(NodeCatalogue, BuildersPlaceTheExecPins)
{
    const auto* branch = findNode("flow.branch");
    EXPECT_EQ(branch->inputIndex("in"), 0);
    EXPECT_EQ(branch->inputIndex("condition"), 1);
    // Pins are matched by their exact name, and -1 means there is no such pin.
    EXPECT_EQ(branch->inputIndex("Condition"), -1);
    EXPECT_EQ(branch->category, "Flow");
    EXPECT_FALSE(branch->event);
    EXPECT_FALSE(branch->pure);

    const auto* update = findNode("event.update");
    EXPECT_EQ(update->outputIndex("exec"), 0);
    EXPECT_EQ(update->outputIndex("dt"), 1);
    // The label is one space, not an empty text.
    EXPECT_EQ(update->outputs[0].label, " ");
    EXPECT_EQ(update->outputs[1].label, "delta time");
    EXPECT_EQ(update->category, "Events");
    EXPECT_TRUE(update->event);
    EXPECT_TRUE(update->inputs.empty());

    const auto* reroute = findNode("data.reroute");
    EXPECT_TRUE(reroute->pure);
    EXPECT_EQ(reroute->inputs[0].type, PinType::any);
    EXPECT_EQ(findNode("event.key")->inputs[0].hint, visual::PinHint::key);
}

TEST(NodeCatalogue, GivesPinDefaults)
{
    EXPECT_EQ(visual::defaultValue(findNode("flow.gate")->inputs[1]).asString(), "true");
    EXPECT_EQ(visual::defaultValue(findNode("flow.for")->inputs[2]).asString(), "9");
    EXPECT_EQ(visual::defaultValue(findNode("event.key")->inputs[0]).asString(), "Space");
    // Output pins have defaults too. For an entity it is kNoEntity, not entity 0 or the graph's
    // own entity.
    EXPECT_EQ(visual::defaultValue(findNode("event.collision")->outputs[1]).entity, script::kNoEntity);
    // Built by hand because a vec3 default is kept as text: "0,-1,0" has to be split into three
    // numbers before it prints as (0, -1, 0).
    const visual::PinDef direction{"direction", PinType::vec3, {}, 0.0, "0,-1,0"};
    EXPECT_EQ(visual::defaultValue(direction).asString(), "(0, -1, 0)");
}

TEST(NodeCatalogue, FormatsNumbers)
{
    // Whole numbers print without a fraction as long as they stay below 1e15. From there on, and
    // for fractions, three decimals follow, so 1e15 gains ".000" although it is whole. The
    // non-finite values have fixed words, and comparing text also gets round NaN being unequal to
    // itself.
    const std::vector<std::pair<double, std::string>> cases{
        {3.0, "3"},
        {-2.0, "-2"},
        {2.5, "2.500"},
        {-0.25, "-0.250"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1000000000000000.000"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "nan"},
    };
    for (const auto& [number, text] : cases) {
        EXPECT_EQ(visual::formatNumber(number), text) << number;
    }
}

} // namespace
} // namespace orvane::test
