// The inspector over a real scene, editing model and component registry, offscreen,
// with a picker the test answers: which view shows when, component sections with
// their add and remove, edits of several selected entities, material-driven rows and
// the material section, material files outside the project, refreshes, the merging
// of environment edits and typed numbers fitted into a field's range; and, in the
// product's look, rows laid out before they are first drawn, an added component
// scrolled into view and vector boxes wide enough for their values.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionFrame>
#include <QSlider>
#include <QStyle>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/MaterialAsset.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/panels/InspectorPanel.h>
#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneComponents.h>
#include <orvane/test/ApplicationLook.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/TestApplication.h>
#include <orvane/test/WindowTest.h>
#include <orvane/widgets/MaterialEditor.h>
#include <orvane/widgets/Section.h>

#include "scene/AddComponentMenu.h"

namespace orvane::editor {
namespace {

using namespace std::chrono_literals;

// Puts a live InspectorPanel over a scene of three mesh entities and handles it from outside:
// sections, rows and buttons are found by their text, worked through their own setters, clicks,
// keys or signals, and the outcome is read from the scene, the undo stack, the material files or
// the widgets. The clock, the picker's answer and the project folder belong to the fixture, so
// each test decides them. A change of selection or structure can rebuild the panel's content, so
// widgets are looked up again after one. A derived fixture adds the product's look and a lower
// panel for the tests of geometry.
class InspectorTest : public orvane::test::WindowTest {
public:
    InspectorTest()
    {
        std::filesystem::create_directories(root() / "Materials");
        a = scene.createEntity("A");
        b = scene.createEntity("B");
        c = scene.createEntity("C");
        for (const Entity entity : {a, b, c}) {
            // Added straight to the registry before the context gets the scene, so the undo stack
            // starts empty and the counts in the tests hold their own edits alone.
            mesh().add(scene.registry(), entity);
        }
        // The context asks for the time through this call, so time stands still until a test moves
        // clockTime forward.
        context.setClock([this] { return clockTime; });
        context.setScene(&scene, false);
        panel.setProject(&library, app::toQString(root()));
        panel.resize(360, 900);
        panel.show();
    }

    std::filesystem::path root() const { return folder_.path(); }
    static const ComponentDesc& component(const char* key) { return *ComponentRegistry::builtin().find(key); }
    static const ComponentDesc& mesh() { return component("MeshRenderer"); }
    Uuid id(Entity entity) const { return scene.uuidOf(entity); }
    MeshRendererComponent& meshOf(Entity entity) { return scene.registry().get<MeshRendererComponent>(entity); }

    QList<Section*> sections() const { return panel.content()->findChildren<Section*>(); }
    Section* section(const QString& title) const
    {
        for (Section* found : sections()) {
            if (found->titleButton()->text() == title) {
                return found;
            }
        }
        return nullptr;
    }
    // The rows of a section's form: label text and editor.
    static std::vector<std::pair<QString, QWidget*>> rows(Section* section)
    {
        std::vector<std::pair<QString, QWidget*>> result;
        auto* form = qobject_cast<QFormLayout*>(section->body()->layout());
        if (form == nullptr) {
            return result;
        }
        for (int i = 0; i < form->rowCount(); ++i) {
            auto* label = qobject_cast<QLabel*>(form->itemAt(i, QFormLayout::LabelRole)->widget());
            result.emplace_back(label->text(), form->itemAt(i, QFormLayout::FieldRole)->widget());
        }
        return result;
    }
    // Finds a field's editor by what the user reads, or null if the section or label is absent.
    // The result can be the number box itself, as for Exposure, or a widget that holds a slider
    // and a box, as for Roughness, so callers cast it or search inside it.
    QWidget* row(const QString& title, const QString& label) const
    {
        Section* found = section(title);
        if (found == nullptr) {
            return nullptr;
        }
        for (const auto& [text, editor] : rows(found)) {
            if (text == label) {
                return editor;
            }
        }
        return nullptr;
    }
    QPushButton* addButton() const
    {
        for (QPushButton* button : panel.content()->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Add Component")) {
                return button;
            }
        }
        return nullptr;
    }
    // Every entry the add-component menu offers, over all its sub-menus.
    QStringList offered() const
    {
        auto* menu = qobject_cast<AddComponentMenu*>(addButton()->menu());
        menu->filter(QString());
        QStringList texts;
        // A std::function because the walk calls itself, which a lambda held in an auto variable
        // cannot do by name.
        const std::function<void(QMenu*)> walk = [&](QMenu* current) {
            for (QAction* action : current->actions()) {
                if (action->menu() != nullptr) {
                    // A sub-menu's own title is not an entry, so only what lies inside it is
                    // collected. Actions without text, such as plain separators, are passed over.
                    walk(action->menu());
                } else if (!action->text().isEmpty()) {
                    texts.push_back(action->text());
                }
            }
        };
        walk(menu);
        return texts;
    }
    bool hasText(const QString& text) const
    {
        for (QLabel* label : panel.content()->findChildren<QLabel*>()) {
            if (label->text() == text) {
                return true;
            }
        }
        return false;
    }
    // Returns nothing because ASSERT_TRUE needs a void function. A failed save ends this helper
    // and marks the test failed, but the calling test runs on.
    void writeMaterial(const std::filesystem::path& file, float metallic)
    {
        MaterialAsset material;
        material.metallic = metallic;
        ASSERT_TRUE(saveMaterial(material, file));
    }

private:
    orvane::test::TempDir folder_; // first: the library is made over it

public:
    Scene scene{"Test"};
    EditorContext context;
    // Needs folder_ to be constructed already, since root() reads it; members are made in the
    // order they are declared.
    AssetLibrary library{root()};
    std::optional<std::string> pickerAnswer;
    int pickerCalls = 0;
    // Stands in for the asset dialog. It reads pickerAnswer when called, so a test can set the
    // answer after the panel is built; an empty optional means that nothing was picked.
    InspectorPanel panel{context, [this](QWidget*, const FieldDesc&) {
                             ++pickerCalls;
                             return pickerAnswer;
                         }};
    Entity a = nullEntity;
    Entity b = nullEntity;
    Entity c = nullEntity;
    std::chrono::steady_clock::time_point clockTime{};
};

TEST_F(InspectorTest, EachInputChoosesItsView)
{
    const QStringList groups{"Sky and Ambient", "Environment Map", "Atmosphere", "Post Processing"};
    const QStringList labels{"Zenith",
                             "Horizon",
                             "Ground",
                             "Ambient",
                             "HDR Sky",
                             "Intensity",
                             "Rotation",
                             "Fog Density",
                             "Fog Falloff",
                             "Sun Shafts",
                             "Virtual Shadow Maps",
                             "Exposure",
                             "Bloom",
                             "Vignette",
                             "Contrast",
                             "Saturation",
                             "Temperature",
                             "Tint",
                             "Depth of Field",
                             "Focus Distance",
                             "Focus Range"};
    QStringList shownGroups;
    QStringList shownLabels;
    for (Section* found : sections()) {
        shownGroups.push_back(found->titleButton()->text());
        // The environment belongs to the scene itself, so its sections offer no removal.
        EXPECT_EQ(found->removeButton(), nullptr);
        for (const auto& [text, editor] : rows(found)) {
            shownLabels.push_back(text);
        }
    }
    EXPECT_EQ(shownGroups, groups) << "nothing selected: the environment";
    EXPECT_EQ(shownLabels, labels);
    // Both kinds of number row are covered: one with a slider beside its box and one with the box
    // alone.
    EXPECT_NE(row("Atmosphere", "Fog Density")->findChild<QSlider*>(), nullptr);
    EXPECT_EQ(row("Post Processing", "Temperature")->findChild<QSlider*>(), nullptr);

    context.select(id(b));
    // The name field comes before the component sections, so it is the first line edit found,
    // ahead of those inside the number boxes.
    EXPECT_EQ(panel.content()->findChild<QLineEdit*>()->text(), QStringLiteral("B"));
    EXPECT_TRUE(hasText(QStringLiteral("UUID  %1").arg(QString::fromStdString(id(b).toString()))));
    EXPECT_NE(section(QStringLiteral("Mesh Renderer")), nullptr);

    const std::filesystem::path file = root() / "Materials" / "Red.omat";
    writeMaterial(file, 0.25f);
    // Entity b stays selected: the shown asset takes the view over without touching the selection.
    panel.showAsset(app::toQString(file));
    EXPECT_TRUE(hasText(QStringLiteral("Red")));
    EXPECT_TRUE(hasText(QStringLiteral("Materials/Red.omat")));
    ASSERT_NE(panel.content()->findChild<MaterialEditor*>(), nullptr);
    EXPECT_FLOAT_EQ(panel.content()->findChild<MaterialEditor*>()->material().metallic, 0.25f);

    // Taking the scene away must also drop the shown material, which would otherwise stay on view
    // with no scene behind it.
    context.setScene(nullptr, false);
    EXPECT_TRUE(panel.shownAsset().isEmpty()) << "selection changes leave the material view";
    EXPECT_TRUE(hasText(QStringLiteral("No scene loaded")));
    EXPECT_TRUE(sections().isEmpty());
}

TEST_F(InspectorTest, ComponentSectionsOfferWhatTheEntityCanTakeAndRemove)
{
    context.select(id(a));
    Section* transform = section(QStringLiteral("Transform"));
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->removeButton(), nullptr);
    ASSERT_NE(section(QStringLiteral("Mesh Renderer"))->removeButton(), nullptr);
    const QStringList entries = offered();
    // Components the entity has already are not offered again, whether they can be removed, like
    // the mesh, or not, like the transform.
    EXPECT_FALSE(entries.contains(QStringLiteral("Transform")));
    EXPECT_FALSE(entries.contains(QStringLiteral("Mesh Renderer")));
    EXPECT_TRUE(entries.contains(QStringLiteral("Light")));
    EXPECT_TRUE(addButton()->isEnabled());

    section(QStringLiteral("Mesh Renderer"))->removeButton()->click();
    EXPECT_FALSE(mesh().has(scene.registry(), a));
    // The section is looked up afresh, as the click has replaced the view and pointers into the
    // old one must not be used.
    EXPECT_EQ(section(QStringLiteral("Mesh Renderer")), nullptr) << "the view was rebuilt";
    context.undoStack().undo();
    EXPECT_TRUE(mesh().has(scene.registry(), a));

    // Goes round the context and writes to the registry, so the panel learns of the new components
    // only through the notification after the loop.
    for (const ComponentDesc& each : ComponentRegistry::builtin().components()) {
        if (each.addable && !each.has(scene.registry(), a)) {
            each.add(scene.registry(), a);
        }
    }
    context.notifyStructureChanged();
    EXPECT_FALSE(addButton()->isEnabled()) << "nothing left to add";
    // One section per registered component: those that are not addable must therefore be on the
    // entity from its creation.
    EXPECT_EQ(sections().size(), static_cast<qsizetype>(ComponentRegistry::builtin().components().size()));
}

TEST_F(InspectorTest, SeveralSelectedEntitiesTakeFieldEditsButOnlyThePrimaryIsRenamedOrExtended)
{
    context.setSelection({id(a), id(b), id(c)});
    EXPECT_TRUE(hasText(QStringLiteral("3 entities selected: changes apply to all of them that have the component.")));
    EXPECT_EQ(panel.content()->findChild<QLineEdit*>()->text(), QStringLiteral("C")) << "the primary is the last";

    // The slider's lowest position stands for the low end of Roughness's range, which is 0.02 and
    // not 0.
    row(QStringLiteral("Mesh Renderer"), QStringLiteral("Roughness"))->findChild<QSlider*>()->setValue(0);
    // Three entities changed by one gesture make one undo step, not three.
    EXPECT_EQ(context.undoStack().count(), 1);
    for (const Entity entity : {a, b, c}) {
        EXPECT_FLOAT_EQ(meshOf(entity).roughness, 0.02f);
    }

    const FieldDesc& position = *component("Transform").findField("position");
    const std::vector<Entity> entities{a, b, c};
    for (std::size_t i = 0; i < entities.size(); ++i) {
        // Gives each entity its own y and z: A gets (0, 0, 10), B (0, 1, 11) and C (0, 2, 12).
        // Equal vectors could not show whether an edit of x leaves the rest alone.
        position.set(scene.registry(), entities[i], FieldValue(glm::vec3(0, float(i), 10 + float(i))));
    }
    context.notifyValuesChanged(nullptr);
    const auto boxes = row(QStringLiteral("Transform"), QStringLiteral("Position"))->findChildren<QDoubleSpinBox*>();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[1]->value(), 2.0) << "the primary's value";
    boxes[0]->setValue(7);
    for (std::size_t i = 0; i < entities.size(); ++i) {
        // Only the edited axis is spread: A becomes (7, 0, 10) and B (7, 1, 11). Writing the
        // primary's whole vector would have given both of them C's 2 and 12.
        EXPECT_EQ(std::get<glm::vec3>(position.get(scene.registry(), entities[i])),
                  glm::vec3(7, float(i), 10 + float(i)));
    }
    EXPECT_EQ(context.undoStack().count(), 2);

    auto* name = panel.content()->findChild<QLineEdit*>();
    name->setText(QStringLiteral("Renamed"));
    // setText does not emit editingFinished, which a user causes with Return or by leaving the
    // field, so the test emits it.
    emit name->editingFinished();
    EXPECT_EQ(scene.nameOf(c), "Renamed");
    EXPECT_EQ(scene.nameOf(a), "A");

    emit qobject_cast<AddComponentMenu*>(addButton()->menu())->chosen(QStringLiteral("Light"));
    // The menu is fetched again because adding the light may have rebuilt the view. A name the
    // registry does not know must be passed over without a crash.
    emit qobject_cast<AddComponentMenu*>(addButton()->menu())->chosen(QStringLiteral("NoSuchComponent"));
    const ComponentDesc& light = component("Light");
    EXPECT_TRUE(light.has(scene.registry(), c));
    EXPECT_FALSE(light.has(scene.registry(), a));
    EXPECT_FALSE(light.has(scene.registry(), b));
}

// A name or text longer than a line holds (it would keep only 32767 characters) shows
// cut and read-only, and leaving the field writes nothing; one that fits edits whole.
// A material path longer than any file's shows cut, with no material editor.
TEST_F(InspectorTest, TextsTooLongForALineShowCutAndLeavingThemChangesNothing)
{
    // 40,000 characters exceed the 32,767 a line edit keeps by default, while the 300 of the other
    // text fit with room to spare.
    const std::string longText(40'000, 'N');
    const std::string fitting(300, 'F');
    scene.rename(a, longText);
    scene.registry().emplace<ScriptComponent>(a).parameters = longText;
    scene.registry().get<ScriptComponent>(a).behaviour = fitting;
    meshOf(a).material = std::string(40'000, 'M');
    context.notifyStructureChanged();
    context.select(id(a));

    auto* name = panel.content()->findChild<QLineEdit*>();
    auto* parameters = qobject_cast<QLineEdit*>(row(QStringLiteral("Script"), QStringLiteral("Parameters")));
    auto* behaviour = qobject_cast<QLineEdit*>(row(QStringLiteral("Script"), QStringLiteral("Behaviour")));
    ASSERT_NE(parameters, nullptr);
    ASSERT_NE(behaviour, nullptr);
    for (QLineEdit* line : {name, parameters}) {
        EXPECT_TRUE(line->isReadOnly());
        // The first 256 characters and an ellipsis, so the field shows 257 in place of 40,000.
        EXPECT_EQ(line->text(), QString(256, QLatin1Char('N')) + QChar(0x2026));
        // Leaving the field is where a name or text is written back. Were the shown text taken
        // here, the scene's 40,000 characters would shrink to the cut 257.
        emit line->editingFinished();
    }
    context.notifyValuesChanged(nullptr);
    EXPECT_EQ(scene.nameOf(a), longText);
    EXPECT_EQ(scene.registry().get<ScriptComponent>(a).parameters, longText);
    EXPECT_EQ(context.undoStack().count(), 0);
    EXPECT_TRUE(hasText(QString(256, QLatin1Char('M')) + QChar(0x2026)));
    // The path appears as a label, cut in the same way, and no editor is opened for it.
    EXPECT_EQ(panel.content()->findChild<MaterialEditor*>(), nullptr);

    // The control case: a text of 300 characters is longer than the 256 of a cut one but still
    // shows whole and can be edited, so the limit for cutting lies above it.
    EXPECT_FALSE(behaviour->isReadOnly());
    EXPECT_EQ(behaviour->text().toStdString(), fitting);
    behaviour->setText(QStringLiteral("Mover"));
    emit behaviour->editingFinished();
    EXPECT_EQ(scene.registry().get<ScriptComponent>(a).behaviour, "Mover");
}

TEST_F(InspectorTest, AMaterialTakesOverItsFieldsAndShowsItsSection)
{
    writeMaterial(root() / "Materials" / "Red.omat", 0.25f);
    context.select(id(a));
    const QStringList driven{"Base Color", "Metallic",       "Roughness",       "Emissive",   "Emissive Strength",
                             "Pattern",    "Base Color Map", "Metal/Rough Map", "Normal Map", "Emissive Map"};
    // Counts the driven rows that can be edited. A missing row counts as disabled, so the full
    // count of 10 also proves that each label exists.
    const auto drivenEnabled = [&] {
        int enabled = 0;
        for (const QString& label : driven) {
            QWidget* editor = row(QStringLiteral("Mesh Renderer"), label);
            enabled += editor != nullptr && editor->isEnabled() ? 1 : 0;
        }
        return enabled;
    };
    EXPECT_EQ(drivenEnabled(), 10);

    pickerAnswer = "Materials/Red.omat";
    // The first tool button of the row asks the picker; the last one, used at the end of the test,
    // clears the path.
    row(QStringLiteral("Mesh Renderer"), QStringLiteral("Material"))->findChildren<QToolButton*>().front()->click();
    EXPECT_EQ(meshOf(a).material, "Materials/Red.omat");
    // The scene has the path at once, but the rows and the material section may follow in a later
    // turn of the event loop, so the loop gets to run before they are examined.
    QTest::qWait(0);
    QApplication::processEvents();
    EXPECT_EQ(drivenEnabled(), 0);
    EXPECT_EQ(row(QStringLiteral("Mesh Renderer"), QStringLiteral("Metallic"))->toolTip(),
              QStringLiteral("Set by the material"));
    // Visible is not part of a material, so it stays with the entity and remains editable.
    EXPECT_TRUE(row(QStringLiteral("Mesh Renderer"), QStringLiteral("Visible"))->isEnabled());
    Section* material = section(QStringLiteral("Material  \u00B7  Red"));
    ASSERT_NE(material, nullptr);
    // The material must come straight after the component that uses it, not at the end of the
    // panel.
    EXPECT_EQ(sections().indexOf(material), sections().indexOf(section(QStringLiteral("Mesh Renderer"))) + 1);
    auto* editor = material->findChild<MaterialEditor*>();
    ASSERT_NE(editor, nullptr);
    // The first slider is Metallic's, and its position counts thousandths: 800 stands for 0.8, up
    // from the 0.25 in the file.
    editor->findChildren<QSlider*>().front()->setValue(800);
    EXPECT_FLOAT_EQ(loadMaterial(root() / "Materials" / "Red.omat")->metallic, 0.8f);
    // The edit has to reach both the file and the library's copy; with the file alone, users of
    // the library would go on seeing 0.25.
    EXPECT_FLOAT_EQ(library.material("Materials/Red.omat")->metallic, 0.8f);

    row(QStringLiteral("Mesh Renderer"), QStringLiteral("Material"))->findChildren<QToolButton*>().back()->click();
    QTest::qWait(0);
    QApplication::processEvents();
    EXPECT_EQ(drivenEnabled(), 10);
    EXPECT_EQ(section(QStringLiteral("Material  \u00B7  Red")), nullptr);
}

TEST_F(InspectorTest, MaterialFilesOutsideTheProjectAreNotEdited)
{
    orvane::test::TempDir elsewhere;
    const std::filesystem::path outside = elsewhere.path() / "Outside.omat";
    writeMaterial(outside, 0.25f);
    const std::string before = [&] {
        std::ifstream in(outside);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // The link makes a path that looks as if it lay in the project, though its target does not.
    // Comparing path text alone would not tell, so the links have to be resolved.
    std::filesystem::create_directory_symlink(elsewhere.path(), root() / "Linked");

    const std::vector<std::string> paths{
        std::filesystem::relative(outside, root()).generic_string(), // "../…"
        outside.generic_string(),                                    // absolute
        "Linked/Outside.omat",                                       // through a link
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        meshOf(a).material = path;
        // The material was written behind the context's back while a may already be selected.
        // Going to b and back makes the panel build its view from the new path.
        context.select(id(b));
        context.select(id(a));
        // The material is still named and shown in its section; what is withheld is the editor,
        // and a line says why.
        ASSERT_EQ(section(QStringLiteral("Material  \u00B7  Outside")) != nullptr, true);
        EXPECT_TRUE(hasText(QStringLiteral("Outside the project: not editable")));
        EXPECT_EQ(panel.content()->findChild<MaterialEditor*>(), nullptr);
    }
    panel.showAsset(app::toQString(outside));
    EXPECT_TRUE(hasText(QStringLiteral("Outside the project: not editable")));
    EXPECT_EQ(panel.content()->findChild<MaterialEditor*>(), nullptr);
    std::ifstream in(outside);
    // The bytes are compared, since even a save of equal values could rewrite the file.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}

TEST_F(InspectorTest, ShowAssetEntersAndLeavesTheMaterialView)
{
    const std::filesystem::path file = root() / "Materials" / "Red.omat";
    writeMaterial(file, 0.25f);
    context.select(id(a));
    const QString material = app::toQString(file);
    const QString image = app::toQString(root() / "Textures" / "Rock.png");
    struct Step {
        // Points at one of the two paths above, so the check at the end of the loop can tell the
        // image steps from the material ones by address.
        const QString* path;
        bool materialShown;
    };
    // The order matters: the same image path is tried before a material was shown, where it must
    // do nothing, and after, where it must end the material view. The image is not written to disk
    // by this test.
    const std::vector<Step> steps{
        {&image, false},    // a .png first changes nothing
        {&material, true},  // a material shows
        {&material, true},  // again, rebuilt
        {&image, false},    // a .png afterwards returns to the selection
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.path->toStdString());
        QWidget* before = panel.content();
        panel.showAsset(*step.path);
        EXPECT_EQ(!panel.shownAsset().isEmpty(), step.materialShown);
        EXPECT_EQ(panel.content()->findChild<MaterialEditor*>() != nullptr && section("Transform") == nullptr,
                  step.materialShown);
        EXPECT_EQ(section(QStringLiteral("Transform")) != nullptr, !step.materialShown);
        // Holds for the first step alone: an image given while the selection is on view. The
        // content must be the very same widget then, as a rebuild would lose focus and scroll
        // position for nothing.
        if (step.path == &image && !step.materialShown && before->findChild<MaterialEditor*>() == nullptr) {
            EXPECT_EQ(panel.content(), before) << "nothing rebuilt";
        }
    }
}

TEST_F(InspectorTest, OtherEditsShowWithinTheRefreshWhileTheFocusedBoxKeepsItsText)
{
    context.select(id(a));
    // Keyboard focus goes only to a widget in the active window, so the panel is made active
    // before setFocus.
    QApplication::setActiveWindow(&panel);
    auto* roughness = row(QStringLiteral("Mesh Renderer"), QStringLiteral("Roughness"))->findChild<QDoubleSpinBox*>();
    auto* metallic = row(QStringLiteral("Mesh Renderer"), QStringLiteral("Metallic"))->findChild<QDoubleSpinBox*>();
    metallic->setFocus();
    ASSERT_TRUE(metallic->hasFocus());
    // With everything selected, the typed text replaces the old value and is not inserted into it.
    metallic->selectAll();
    QTest::keyClicks(metallic, QStringLiteral("0.5"));
    // Written behind the model's back: only the timer can show it.
    meshOf(a).roughness = 0.75f;
    // Changed in the same way as roughness, so the refresh that brings 0.75 to one box has a new
    // value for the other too and must pass over it because it has the focus.
    meshOf(a).metallic = 0.9f;
    // 0.75 is exact in float and double, so the plain comparison can succeed. The long limit only
    // matters on a slow machine; the wait ends as soon as the value shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return roughness->value() == 0.75; }, 10'000));
    EXPECT_EQ(metallic->text(), QStringLiteral("0.5")) << "the field being typed in is left alone";

    // Another panel's change arrives at once.
    context.setField(id(a), mesh(), *mesh().findField("roughness"), FieldValue(0.25f));
    // No wait here: a change made through the context is announced, so the box must show it by the
    // time the call returns.
    EXPECT_EQ(roughness->value(), 0.25);
}

TEST_F(InspectorTest, ExposureEditsUnderASecondApartAreOneStep)
{
    auto* exposure = qobject_cast<QDoubleSpinBox*>(row(QStringLiteral("Post Processing"), QStringLiteral("Exposure")));
    ASSERT_NE(exposure, nullptr);
    exposure->setValue(1.5);
    clockTime += 500ms;
    exposure->setValue(2.0);
    clockTime += 500ms;
    exposure->setValue(2.5);
    // The edits fall at 0, 500 and 1000 ms. The third is a full second after the first and still
    // joins it, so the gap is measured from the latest edit and not from the start of the step.
    EXPECT_EQ(context.undoStack().count(), 1);
    EXPECT_EQ(context.undoStack().undoText(), QStringLiteral("Edit Exposure"));
    EXPECT_FLOAT_EQ(scene.environment().exposure, 2.5f);
    clockTime += 1500ms;
    exposure->setValue(3.0);
    // 1500 ms after the last edit is too late to join, so a second step begins.
    EXPECT_EQ(context.undoStack().count(), 2);
    // Index 0 undoes both steps at once and brings back the starting exposure of 0.9.
    context.undoStack().setIndex(0);
    EXPECT_FLOAT_EQ(scene.environment().exposure, 0.9f);
    // 0.9f widened to double is not 0.9. The comparison holds because the spin box rounds what it
    // is given to its number of decimals.
    EXPECT_EQ(exposure->value(), 0.9) << "undo shows at once";
}

// What a user types past Roughness's range (0.02 to 1) ends in the scene fitted into it.
TEST_F(InspectorTest, NumbersTypedPastAFieldsRangeAreFittedIntoItInTheScene)
{
    context.select(id(a));
    QApplication::setActiveWindow(&panel);
    auto* box = row(QStringLiteral("Mesh Renderer"), QStringLiteral("Roughness"))->findChild<QDoubleSpinBox*>();
    ASSERT_NE(box, nullptr);
    // One value below zero, one above the top and one positive but under 0.02. The last would slip
    // through a range that began at 0 or a check for the sign alone.
    for (const auto& [typed, fitted] : {std::pair{"-5", 0.02f}, {"99", 1.0f}, {"0.01", 0.02f}}) {
        SCOPED_TRACE(typed);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(typed));
        // Return ends the typing, so the text left in the box is the fitted value and not what was
        // typed.
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_FLOAT_EQ(meshOf(a).roughness, fitted);
        // Formatted with the box's own locale and decimals, so the expectation holds where the
        // decimal sign is a comma.
        EXPECT_EQ(box->text(), box->locale().toString(fitted, 'f', box->decimals()));
    }
}

// The inspector in the product's look at the dock's starting width, shorter than the
// sections of the entity it shows.
class InspectorLayoutTest : public InspectorTest {
public:
    InspectorLayoutTest()
    {
        // The base fixture has already built and shown the panel, so the theme reaches existing
        // widgets and the height then shrinks from 900 to 420.
        app::theme::apply(orvane::test::testApplication());
        panel.resize(360, 420);
    }

    QWidget* viewport() const { return panel.findChild<QScrollArea*>()->viewport(); }
    // Where `widget` lies in the scroll area's viewport.
    QRect inViewport(const QWidget* widget) const
    {
        // In viewport coordinates the position moves with scrolling: a negative y lies above the
        // visible part, one beyond the viewport's height below it.
        return QRect(widget->mapTo(viewport(), QPoint(0, 0)), widget->size());
    }
    // Every field editor of every section shown.
    std::vector<QWidget*> editors() const
    {
        std::vector<QWidget*> result;
        for (Section* each : sections()) {
            for (const auto& [label, editor] : rows(each)) {
                result.push_back(editor);
            }
        }
        return result;
    }

private:
    // As a member it exists before the constructor body applies the theme, and it is destroyed
    // before the base fixture's panel.
    orvane::test::ScopedApplicationLook look_;
};

TEST_F(InspectorLayoutTest, AnAddedComponentIsScrolledIntoView)
{
    context.select(id(a));
    // Lets the layout of the selected entity settle first, so that the scrolling tested is the one
    // caused by the new component.
    QCoreApplication::processEvents();
    emit qobject_cast<AddComponentMenu*>(addButton()->menu())->chosen(QStringLiteral("Light"));
    QCoreApplication::processEvents();
    Section* light = section(QStringLiteral("Light"));
    ASSERT_NE(light, nullptr);
    // Measured in the content, which scrolling does not change. If the section started within the
    // first view, its header would be visible without any scrolling and the check below would
    // prove nothing.
    ASSERT_GT(light->mapTo(panel.content(), QPoint(0, 0)).y(), viewport()->height()) << "below the first view";
    const QRect header = inViewport(light->titleButton());
    // The header must be visible whole; the rows under it may run past the lower edge.
    EXPECT_TRUE(viewport()->rect().contains(header))
        << "header at " << header.y() << " in a viewport " << viewport()->height() << " px high";
}

// A material in a folder whose name is too long for a line (a generated one) asks the
// panel for no more width than one in a short folder, both as the selected object's
// material and as the asset shown: its path gives way, and a line that names it wraps.
TEST_F(InspectorLayoutTest, AMaterialInALongFolderNameAsksForNoMoreWidth)
{
    // 40 characters and 80 more make a folder name of 120 with no space to break at, so plain word
    // wrapping could not narrow it.
    const std::string longName = std::string("3f9a0c27e4b18d5f6a7c9e0b1d2f3a4c5b6d7e8f").append(80, 'e');
    const auto widthsFor = [&](const std::filesystem::path& file) {
        std::filesystem::create_directories(file.parent_path());
        writeMaterial(file, 0.25f);
        std::vector<int> widths;
        meshOf(a).material = std::filesystem::relative(file, root()).generic_string();
        context.select(id(b));
        context.select(id(a));
        QCoreApplication::processEvents();
        // The minimum hint is what the content asks for. Its actual width would not do, since the
        // panel's fixed size can hide that a row wants more.
        widths.push_back(panel.content()->minimumSizeHint().width());
        // The second width comes from the material view. The next call starts by selecting b,
        // which leaves that view again.
        panel.showAsset(app::toQString(file));
        QCoreApplication::processEvents();
        widths.push_back(panel.content()->minimumSizeHint().width());
        return widths;
    };
    const std::vector<int> inShortFolder = widthsFor(root() / "Materials" / "Red.omat");
    // Both files are called Red.omat, so the folder is the only difference. Comparing with the
    // short one avoids fixed pixel numbers, which would depend on the font.
    EXPECT_EQ(widthsFor(root() / "Materials" / longName / "Red.omat"), inShortFolder);
}

// The rows of a newly selected entity are drawn first where they stay, never squeezed
// into strips that later grow.
TEST_F(InspectorLayoutTest, RowsHaveTheirFinalGeometryWhenFirstDrawn)
{
    // The geometry of each watched widget when it was first painted.
    struct FirstPaint : QObject {
        std::map<const QObject*, QRect> seen;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                // try_emplace keeps the first entry for a widget, so later paints, after a layout
                // may have moved it, do not replace the geometry it was first drawn with.
                seen.try_emplace(watched, static_cast<QWidget*>(watched)->geometry());
            }
            // False lets the event go on to the widget, which must still paint itself.
            return false;
        }
    } first;
    context.select(id(a));
    const std::vector<QWidget*> shown = editors();
    ASSERT_FALSE(shown.empty());
    // The filters go in before the event loop runs again, so the first paint of each new row is
    // caught.
    for (QWidget* editor : shown) {
        editor->installEventFilter(&first);
    }
    // Every row the viewport shows has been drawn.
    const auto drawn = [&] {
        return std::ranges::all_of(shown, [&](QWidget* editor) {
            // Rows outside the viewport get no paint event, so they are not waited for; demanding
            // them would run into the time limit.
            return editor->isVisible() &&
                   (!viewport()->rect().intersects(inViewport(editor)) || first.seen.contains(editor));
        });
    };
    ASSERT_TRUE(QTest::qWaitFor(drawn, 5000));
    // Guards against an empty result: with no paints recorded, the loop below would pass without
    // comparing anything.
    ASSERT_GE(first.seen.size(), 4U);
    for (const auto& [editor, geometry] : first.seen) {
        const auto* widget = static_cast<const QWidget*>(editor);
        SCOPED_TRACE(widget->metaObject()->className());
        EXPECT_EQ(geometry, widget->geometry());
        // Equal geometry alone would also hold for a row that stays squeezed, so the height must
        // reach the minimum hint, or the widget's maximum height where that is smaller.
        EXPECT_GE(geometry.height(), std::min(widget->minimumSizeHint().height(), widget->maximumHeight()));
    }
}

// Each box of Scale holds the text it shows whole, and lies inside the panel: as the
// entity is selected and once a wider value has arrived.
TEST_F(InspectorLayoutTest, VectorBoxesHoldTheirValuesAtTheStartingWidth)
{
    // How much wider than the room its line edit leaves for text each box's text is.
    const auto overflows = [this] {
        std::vector<int> result;
        for (QDoubleSpinBox* box :
             row(QStringLiteral("Transform"), QStringLiteral("Scale"))->findChildren<QDoubleSpinBox*>()) {
            const auto* edit = box->findChild<QLineEdit*>();
            QStyleOptionFrame frame;
            frame.initFrom(edit);
            // The line edit inside a spin box draws no frame of its own, so no frame width is
            // taken from its room.
            frame.lineWidth = 0;
            const QRect room = edit->style()
                                   ->subElementRect(QStyle::SE_LineEditContents, &frame, edit)
                                   .marginsRemoved(edit->textMargins())
                                   .adjusted(2, 0, -2, 0); // the line edit's own margin either side
            result.push_back(edit->fontMetrics().horizontalAdvance(box->text()) - room.width());
            // Checked each time the widths are measured, so a box that leaves the viewport during
            // the wait fails the test even if it comes back.
            EXPECT_TRUE(viewport()->rect().contains(inViewport(box))) << box->text().toStdString();
        }
        return result;
    };
    const auto fit = [&] { return std::ranges::all_of(overflows(), [](int over) { return over <= 0; }); };

    context.select(id(a));
    const FieldDesc& scale = *component("Transform").findField("scale");
    // The first value is the plain scale of one; the second adds a minus sign in x and a second
    // digit before the point in z, so two of the boxes need more room than before.
    for (const glm::vec3& value : {glm::vec3(1.0f), glm::vec3(-2.5f, 1.0f, 10.25f)}) {
        SCOPED_TRACE(testing::Message() << value.x << ", " << value.y << ", " << value.z);
        context.setField(id(a), component("Transform"), scale, FieldValue(value));
        // The boxes may widen in a later layout pass, so the fit is waited for. On failure the
        // widths are measured again and printed.
        EXPECT_TRUE(QTest::qWaitFor(fit, 10'000)) << testing::PrintToString(overflows()) << " px too wide";
    }
}

} // namespace
} // namespace orvane::editor
