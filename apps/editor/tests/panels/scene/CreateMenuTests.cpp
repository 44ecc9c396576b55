// The create-entity menu: its entries in order, each creating its named preset as
// one undo step (fields read back through the component registry; every field of the
// particle presets), the camera rule,
// creation under the primary selection; and the entity icon's precedence.

#include <map>
#include <string>
#include <vector>

#include <QAction>
#include <QImage>
#include <QMenu>

#include <gtest/gtest.h>

#include <orvane/appcommon/Theme.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/panels/CreateMenu.h>
#include <orvane/panels/EntityIcon.h>
#include <orvane/scene/CameraComponent.h>
#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/ParticleComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/test/WindowTest.h>

namespace orvane::editor {
namespace {

// Fills a QMenu through populateCreateMenu and works it as a user would: the helpers turn the menu
// into text lines or find an action by its label, a test triggers that action, and the new entity
// is picked up as the context's selected one. Presets are read back field by field through the
// component registry, by name. Scene, context and menu belong to the fixture, so what one step
// creates or selects is still there for the next unless it is undone. The icon test leaves the
// menu aside and asks entityIconName about entities put together by hand.
bool showsIcon(const QAction& action, const char* name)
{
    const QImage expected = app::theme::icon(QString::fromLatin1(name)).pixmap(16).toImage();
    // Icons have no equality of their own, so both are rendered at 16 and compared as images. Two
    // null images count as equal, so without the null check an unknown theme name would match an
    // action that has no icon.
    return !expected.isNull() && action.icon().pixmap(16).toImage() == expected;
}

// The name of the theme icon an action shows, "?" for none of the menu's.
std::string iconName(const QAction& action)
{
    // The first match wins. An icon missing from this list comes out as "?", so an entry given a
    // new icon needs its name added here.
    for (const char* name :
         {"entity", "cube", "sphere", "cylinder", "plane", "sparkle", "sun", "light", "grid", "camera"}) {
        if (showsIcon(action, name)) {
            return name;
        }
    }
    return "?";
}

// "text icon", "-" for a separator, "text icon >" for a sub-menu followed by its
// entries indented.
std::vector<std::string> layout(const QMenu& menu, const std::string& indent = {})
{
    std::vector<std::string> lines;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            lines.push_back(indent + "-");
            continue;
        }
        // The text and icon share one line so that a single vector comparison covers order,
        // labels, icons and nesting.
        const std::string line = indent + action->text().toStdString() + " " + iconName(*action);
        if (action->menu() == nullptr) {
            lines.push_back(line);
            continue;
        }
        lines.push_back(line + " >");
        // Each level adds two spaces, so an entry of "Physics" reads "  Dynamic Cube cube". The
        // sub-menu's lines follow its own line at once, before the next entry of the outer menu.
        for (const std::string& inner : layout(*action->menu(), indent + "  ")) {
            lines.push_back(inner);
        }
    }
    return lines;
}

// Searches depth first for an exact label and returns the first match, or null when there is none.
// A sub-menu's own title is compared before its entries, and a menu filled twice yields the action
// of the first fill.
QAction* entry(QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text) {
            return action;
        }
        if (action->menu() != nullptr) {
            if (QAction* inner = entry(*action->menu(), text)) {
                return inner;
            }
        }
    }
    return nullptr;
}

// The members are declared in the order they depend on each other: the menu's actions work on the
// context and the context on the scene. They are destroyed in reverse, so neither outlives what it
// uses.
class CreateMenuTest : public orvane::test::WindowTest {
public:
    CreateMenuTest() { context.setScene(&scene, false); }

    // Reads a field by its registry names. The component and key must both be registered, since
    // the lookups are used without a check, and the entity must have the component.
    FieldValue field(Entity entity, const char* component, const char* key) const
    {
        const ComponentDesc* desc = ComponentRegistry::builtin().find(component);
        return desc->findField(key)->get(scene.registry(), entity);
    }
    bool has(Entity entity, const char* component) const
    {
        return ComponentRegistry::builtin().find(component)->has(scene.registry(), entity);
    }

    Scene scene{"Create"};
    EditorContext context;
    QMenu menu;
};

TEST_F(CreateMenuTest, ListsTheEntriesInOrderWithTheirIcons)
{
    populateCreateMenu(menu, context, false);
    // The whole menu is pinned, including that "Effects" stands between the point and spot lights
    // and that both sub-menus show the sparkle icon.
    const std::vector<std::string> expected = {
        "Empty Entity entity",
        "-",
        "Cube cube",
        "Sphere sphere",
        "Cylinder cylinder",
        "Plane plane",
        "Physics sparkle >",
        "  Dynamic Cube cube",
        "  Dynamic Sphere sphere",
        "  Static Floor plane",
        "  Moving Platform cube",
        "  Trigger Volume entity",
        "-",
        "Directional Light sun",
        "Point Light light",
        "Effects sparkle >",
        "  Smoke sparkle",
        "  Sparks sparkle",
        "  Decal grid",
        "  Fire sparkle",
        "Spot Light light",
        "Camera camera",
    };
    EXPECT_EQ(layout(menu), expected);

    // A second fill appends everything again.
    populateCreateMenu(menu, context, false);
    // actions() holds the top level alone: eleven entries, counting the two sub-menus as one each,
    // and two separators make 13 per fill. The nine entries inside the sub-menus are not part of
    // the 26.
    EXPECT_EQ(menu.actions().size(), 26);
}

TEST_F(CreateMenuTest, EachEntryCreatesItsPresetAsOneStep)
{
    using V = glm::vec3;
    // A FieldValue is a variant, so two are equal only if type and value both agree. The literals
    // below therefore carry the field's type: 0 for a mesh, 10.0f for an intensity, true for a
    // flag.
    struct Check {
        const char* component;
        const char* field;
        FieldValue value;
    };
    // The menu label and the name of the created entity are separate because they can differ:
    // "Dynamic Cube" creates "Physics Cube".
    struct Case {
        const char* entry;
        const char* name;
        std::vector<const char*> components; // besides the five every entity has
        std::vector<Check> fields;
    };
    // Fields that are not listed go unchecked here, and so do components beyond the listed ones.
    // The mesh numbers do not follow the menu: Cylinder comes before Plane but is 3 to its 2.
    const std::vector<Case> cases = {
        {"Empty Entity", "Entity", {}, {{"Transform", "position", V(0.0f)}}},
        {"Cube", "Cube", {"MeshRenderer"}, {{"MeshRenderer", "mesh", 0}, {"Transform", "position", V(0, 0.5f, 0)}}},
        {"Sphere", "Sphere", {"MeshRenderer"}, {{"MeshRenderer", "mesh", 1}}},
        {"Cylinder", "Cylinder", {"MeshRenderer"}, {{"MeshRenderer", "mesh", 3}}},
        {"Plane", "Plane", {"MeshRenderer"}, {{"MeshRenderer", "mesh", 2}, {"Transform", "scale", V(10, 1, 10)}}},
        {"Dynamic Cube",
         "Physics Cube",
         {"MeshRenderer", "Collider", "RigidBody"},
         {{"MeshRenderer", "baseColor", V(0.25f, 0.55f, 0.9f)},
          {"Collider", "shape", 0},
          {"RigidBody", "motion", 2},
          {"Transform", "position", V(0, 3, 0)}}},
        {"Dynamic Sphere",
         "Physics Sphere",
         {"MeshRenderer", "Collider", "RigidBody"},
         {{"MeshRenderer", "mesh", 1}, {"MeshRenderer", "baseColor", V(0.9f, 0.55f, 0.15f)}, {"Collider", "shape", 1}}},
        {"Static Floor",
         "Floor",
         {"MeshRenderer", "Collider"},
         {{"MeshRenderer", "pattern", 1},
          {"Collider", "size", V(1, 0.02f, 1)},
          {"Collider", "offset", V(0, -0.01f, 0)},
          {"Transform", "scale", V(20, 1, 20)}}},
        {"Moving Platform",
         "Moving Platform",
         {"MeshRenderer", "Collider", "RigidBody", "Oscillator"},
         {{"RigidBody", "motion", 1},
          {"Oscillator", "offset", V(3, 0, 0)},
          {"Oscillator", "period", 4.0f},
          {"Transform", "scale", V(3, 0.3f, 3)}}},
        {"Trigger Volume",
         "Trigger",
         {"Collider"},
         {{"Collider", "isTrigger", true}, {"Collider", "size", V(2, 2, 2)}, {"Transform", "position", V(0, 1, 0)}}},
        {"Directional Light",
         "Directional Light",
         {"Light"},
         {{"Light", "type", 0}, {"Transform", "rotation", V(-45, 30, 0)}, {"Transform", "position", V(0, 5, 0)}}},
        {"Point Light",
         "Point Light",
         {"Light"},
         {{"Light", "type", 1}, {"Light", "intensity", 10.0f}, {"Light", "range", 8.0f}}},
        {"Smoke",
         "Smoke",
         {"ParticleEmitter"},
         {{"ParticleEmitter", "rate", 14.0f}, {"ParticleEmitter", "drag", 0.3f}, {"ParticleEmitter", "blend", 0}}},
        {"Sparks",
         "Sparks",
         {"ParticleEmitter"},
         {{"ParticleEmitter", "speedVariation", 0.5f},
          {"ParticleEmitter", "blend", 1},
          {"ParticleEmitter", "endAlpha", 0.2f}}},
        {"Decal", "Decal", {"Decal"}, {{"Transform", "scale", V(2, 1, 2)}}},
        {"Fire",
         "Fire",
         {"ParticleEmitter"},
         {{"ParticleEmitter", "shape", 1},
          {"ParticleEmitter", "endColor", V(0.9f, 0.15f, 0.02f)},
          {"ParticleEmitter", "intensity", 3.0f}}},
        {"Spot Light",
         "Spot Light",
         {"Light"},
         {{"Light", "type", 2},
          {"Light", "castShadows", true},
          {"Light", "range", 12.0f},
          {"Transform", "rotation", V(-90, 0, 0)}}},
        {"Camera", "Camera", {"Camera"}, {{"Camera", "primary", true}, {"Transform", "position", V(0, 2, 6)}}},
    };
    populateCreateMenu(menu, context, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // An undone step still counts in the stack until another is pushed. Starting from an empty
        // history keeps an entry that pushes nothing from passing the count below on the previous
        // case's undone step.
        context.resetHistory();
        QAction* action = entry(menu, QString::fromUtf8(c.entry));
        ASSERT_NE(action, nullptr);
        action->trigger();
        // The action returns nothing, so the entity is found through the selection; this also
        // checks that a new entity becomes the selected one.
        const Entity created = context.selectedEntity();
        ASSERT_NE(created, nullEntity);
        EXPECT_EQ(scene.nameOf(created), c.name);
        EXPECT_EQ(scene.parentOf(created), nullEntity);
        for (const char* component : c.components) {
            EXPECT_TRUE(has(created, component)) << component;
        }
        for (const Check& check : c.fields) {
            EXPECT_EQ(field(created, check.component, check.field), check.value)
                << check.component << "." << check.field;
        }
        ASSERT_EQ(context.undoStack().count(), 1);
        // The step is named after the entity, not the menu label: "Dynamic Sphere" reads "Create
        // Physics Sphere".
        EXPECT_EQ(context.undoStack().undoText(), QStringLiteral("Create %1").arg(QString::fromUtf8(c.name)));
        context.undoStack().undo();
        // One undo must take back the entity with its components and values. It also hands the
        // next case an empty scene, which the Camera case relies on: its camera is primary because
        // no other exists.
        EXPECT_EQ(scene.entityCount(), 0u);
    }
}

// Every field of each particle preset: the listed values, every other field at the
// component's default.
TEST_F(CreateMenuTest, ParticlePresetsSetEveryFieldAsListedAndLeaveTheRestAtTheirDefaults)
{
    using V = glm::vec3;
    // Typed as the 32-bit integer the field holds, so that the variants compare by the same
    // alternative.
    constexpr std::int32_t sphere = 1;
    constexpr std::int32_t additive = 1;
    struct Preset {
        const char* entry;
        std::map<std::string, FieldValue> fields; // the rest keep their defaults
    };
    const std::vector<Preset> presets = {
        {"Smoke",
         {{"rate", 14.0f},
          {"lifetime", 4.0f},
          {"speed", 0.8f},
          {"spread", 15.0f},
          {"shape", sphere},
          {"shapeSize", 0.2f},
          {"gravity", -0.03f},
          {"drag", 0.3f},
          {"startSize", 0.4f},
          {"endSize", 2.2f},
          {"startColor", V(0.55f, 0.55f, 0.57f)},
          {"endColor", V(0.35f, 0.35f, 0.37f)},
          {"startAlpha", 0.55f},
          {"endAlpha", 0.0f}}},
        {"Sparks",
         {{"rate", 60.0f},
          {"lifetime", 0.9f},
          {"speed", 5.0f},
          {"speedVariation", 0.5f},
          {"spread", 40.0f},
          {"gravity", 1.0f},
          {"startSize", 0.06f},
          {"endSize", 0.02f},
          {"startColor", V(1.0f, 0.8f, 0.4f)},
          {"endColor", V(1.0f, 0.3f, 0.05f)},
          {"endAlpha", 0.2f},
          {"intensity", 6.0f},
          {"blend", additive}}},
        {"Fire",
         {{"rate", 70.0f},
          {"lifetime", 0.8f},
          {"speed", 1.6f},
          {"spread", 12.0f},
          {"shape", sphere},
          {"shapeSize", 0.25f},
          {"gravity", -0.2f},
          {"startSize", 0.6f},
          {"endSize", 0.15f},
          {"startColor", V(1.0f, 0.55f, 0.15f)},
          {"endColor", V(0.9f, 0.15f, 0.02f)},
          {"startAlpha", 0.8f},
          {"endAlpha", 0.0f},
          {"intensity", 3.0f},
          {"blend", additive}}},
    };
    const ComponentDesc& emitter = *ComponentRegistry::builtin().find("ParticleEmitter");
    // The defaults are read from a freshly made component in a scene of its own, not written out
    // here. If a default changes, the expectation for unlisted fields follows it.
    Scene defaults("Defaults");
    const Entity reference = defaults.createEntity("Default");
    defaults.registry().emplace<ParticleEmitterComponent>(reference);
    populateCreateMenu(menu, context, false);
    for (const Preset& preset : presets) {
        SCOPED_TRACE(preset.entry);
        for (const auto& [key, value] : preset.fields) {
            // The comparison below walks the component's fields, so a misspelt key in a preset
            // would simply not be looked up and its value would go unchecked. This makes it fail
            // by name.
            EXPECT_NE(emitter.findField(key), nullptr) << "no field " << key;
        }
        QAction* action = entry(menu, QString::fromUtf8(preset.entry));
        ASSERT_NE(action, nullptr);
        action->trigger();
        const Entity created = context.selectedEntity();
        ASSERT_TRUE(has(created, "ParticleEmitter"));
        for (const FieldDesc& field : emitter.fields) {
            const auto listed = preset.fields.find(field.key);
            // For Smoke, "rate" is listed and must be 14, while "blend" is not and must equal the
            // reference entity's value. A preset that sets one field too many therefore fails as
            // well.
            const FieldValue expected =
                listed != preset.fields.end() ? listed->second : field.get(defaults.registry(), reference);
            EXPECT_EQ(field.get(scene.registry(), created), expected) << field.key;
        }
    }
}

TEST_F(CreateMenuTest, OnlyTheFirstCameraIsPrimaryAndChildrenGoUnderThePrimary)
{
    populateCreateMenu(menu, context, false);
    QAction* camera = entry(menu, QStringLiteral("Camera"));
    camera->trigger();
    camera->trigger();
    const auto& roots = scene.roots();
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_TRUE(scene.registry().get<CameraComponent>(roots[0]).primary);
    // Both cameras came from the same action, so the choice is made when it is triggered, by what
    // the scene holds then, and not when the menu is filled.
    EXPECT_FALSE(scene.registry().get<CameraComponent>(roots[1]).primary);

    // A scene whose only camera is not primary keeps it that way.
    scene.destroyEntity(roots[0]);
    // The primary camera is gone and a plain one remains. The new camera still is not primary:
    // what counts is whether the scene has a camera, not whether it has a primary one.
    camera->trigger();
    EXPECT_FALSE(scene.registry().get<CameraComponent>(scene.roots().back()).primary);

    // A menu of its own, because a second fill of the shared one would append, and entry() would
    // then find the "Cube" of the first fill, which does not create children.
    QMenu childMenu;
    populateCreateMenu(childMenu, context, true);
    const Entity first = scene.createEntity("First");
    const Entity last = scene.createEntity("Last");
    // The primary is the last in the selection, not the last created. Listing "First" second tells
    // the two apart: the cube must go under it.
    context.setSelection({scene.uuidOf(last), scene.uuidOf(first)});
    entry(childMenu, QStringLiteral("Cube"))->trigger();
    ASSERT_EQ(scene.childrenOf(first).size(), 1u);
    EXPECT_EQ(scene.nameOf(scene.childrenOf(first).front()), "Cube");
}

TEST_F(CreateMenuTest, EntityIconsFollowTheirPrecedence)
{
    auto& registry = scene.registry();
    const auto make = [&](const char* name) { return scene.createEntity(name); };
    const Entity litMesh = make("lit mesh");
    registry.emplace<MeshRendererComponent>(litMesh);
    // With a mesh as well as a light the light decides, and its type picks between "light" and
    // "sun"; the light of the next entity keeps its default type and shows the sun.
    registry.emplace<LightComponent>(litMesh).type = LightType::Point;
    const Entity sun = make("sun");
    registry.emplace<LightComponent>(sun);
    const Entity viewer = make("camera with mesh");
    registry.emplace<CameraComponent>(viewer);
    registry.emplace<MeshRendererComponent>(viewer);
    const Entity cylinder = make("cylinder");
    registry.emplace<MeshRendererComponent>(cylinder).mesh = MeshPrimitive::Cylinder;
    const Entity parent = make("parent");
    // A child turns a plain entity's icon into "hierarchy", but "mesh parent" below, which also
    // has a child, keeps its mesh icon: components go before children.
    scene.createEntity("child", Uuid(), parent);
    const Entity meshParent = make("mesh parent");
    registry.emplace<MeshRendererComponent>(meshParent);
    scene.createEntity("child", Uuid(), meshParent);
    const Entity empty = make("empty");

    const std::vector<std::pair<Entity, const char*>> cases = {
        {litMesh, "light"},    {sun, "sun"},         {viewer, "camera"}, {cylinder, "cylinder"},
        {parent, "hierarchy"}, {meshParent, "cube"}, {empty, "entity"},
    };
    for (const auto& [entity, name] : cases) {
        SCOPED_TRACE(scene.nameOf(entity));
        EXPECT_EQ(entityIconName(scene, entity), QString::fromLatin1(name));
    }
    EXPECT_FALSE(entityIcon(scene, sun).isNull());
}

} // namespace
} // namespace orvane::editor
