// Adding assets to the scene and the inspector's asset pickers, on a real project in a
// temporary folder, offscreen: drops on the viewport and the hierarchy, imports from
// outside the project, materials, scripts, HDR skies, prefabs through the window, and
// the file, mesh and image choices of the pickers on their own.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <QAbstractButton>
#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QUndoStack>
#include <QUrl>
#include <QWidget>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/assets/AssetLibrary.h>
#include <orvane/editor/AssetPlacement.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/panels/ContentBrowserPanel.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/EnvironmentFields.h>
#include <orvane/scene/FieldDesc.h>
#include <orvane/scene/FlyCameraController.h>
#include <orvane/scene/Picking.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneComponents.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/Files.h>
#include <orvane/test/SettingsSandbox.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "AssetPickers.h"
#include "SceneAssets.h"
#include "WindowActions.h"
#include "scene/SceneHierarchyPanel.h"

namespace orvane::editor {
namespace {

// A glTF file with one one-triangle mesh per name (a node each), spanning `size`
// metres along x and y, and `images` embedded 2x2 images ("Image0", ...).
void writeModel(const std::filesystem::path& file, const QStringList& meshes, int images = 0, float size = 1.0f)
{
    // The corners are (0,0,0), (size,0,0) and (0,size,0), so the model is `size` metres tall and
    // wide and flat in z. Nine 4-byte floats make the 36 bytes that both byteLength values in the
    // JSON state; adding a corner means changing those values, the count and the bounds too.
    const float positions[9] = {0, 0, 0, size, 0, 0, 0, size, 0};
    // The length is passed explicitly because the floats contain zero bytes, at which a plain C
    // string would end.
    const QByteArray buffer(reinterpret_cast<const char*>(positions), sizeof positions);
    // The bounds are written by hand: %2 occurs twice, and one arg() call fills both places, so
    // size 2 gives "max":[2,2,0]. They have to agree with the positions above.
    QString json =
        QStringLiteral(
            R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,%1"}],)"
            R"("bufferViews":[{"buffer":0,"byteLength":36}],)"
            R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[%2,%2,0]}],)")
            .arg(QString::fromLatin1(buffer.toBase64()))
            .arg(double(size));
    QStringList meshList;
    QStringList nodeList;
    QStringList nodeIndices;
    // Mesh i is shown by node i, and the meshes share the one position accessor, so they differ
    // only in name. Names may repeat, which the mesh picker test relies on with two meshes called
    // "Crate".
    for (qsizetype i = 0; i < meshes.size(); ++i) {
        meshList.append(QStringLiteral(R"({"name":"%1","primitives":[{"attributes":{"POSITION":0}}]})").arg(meshes[i]));
        nodeList.append(QStringLiteral(R"({"mesh":%1})").arg(i));
        nodeIndices.append(QString::number(i));
    }
    // The three lists go in through a single arg() call, which replaces the places in one pass, so
    // a percent sign in a mesh name could not be taken for a place to fill.
    json += QStringLiteral(R"("meshes":[%1],"nodes":[%2],"scenes":[{"nodes":[%3]}],"scene":0,)")
                .arg(meshList.join(','), nodeList.join(','), nodeIndices.join(','));
    QImage image(2, 2, QImage::Format_RGBA8888);
    image.fill(Qt::green);
    // The picture is encoded once in memory and embedded as base64, so the model needs no image
    // file beside it and can be copied alone. The embedded images share these bytes and differ
    // only in name.
    QByteArray png;
    QBuffer pngBuffer(&png);
    pngBuffer.open(QIODevice::WriteOnly);
    image.save(&pngBuffer, "PNG");
    QStringList imageList;
    for (int i = 0; i < images; ++i) {
        imageList.append(QStringLiteral(R"({"name":"Image%1","uri":"data:image/png;base64,%2"})")
                             .arg(i)
                             .arg(QString::fromLatin1(png.toBase64())));
    }
    // This part closes the JSON object, so it has to come last. With `images` at 0 the loop adds
    // nothing and the list is written empty.
    json += QStringLiteral(R"("images":[%1]})").arg(imageList.join(','));
    std::filesystem::create_directories(file.parent_path());
    orvane::test::writeFileBytes(file, json.toStdString());
}

// The placement and picker calls take paths as QString, while the tests build and check them with
// std::filesystem; this is the bridge between the two.
QString text(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// The missing folders are made first, so a test can name a place such as Content/Other without
// preparing it. The text need not be valid for the file's extension, and several tests depend on
// that.
void writeText(const std::filesystem::path& file, std::string_view text)
{
    std::filesystem::create_directories(file.parent_path());
    orvane::test::writeFileBytes(file, text);
}

// Answers the next message box with OK, keeping its title and text.
struct SeenBox {
    QString title;
    QString text;
};
// The returned answer has to be held in a variable while the code that opens the box runs. `seen`
// is captured by reference, so it must outlive the answer; the tests declare it outside the block
// that holds the answer.
orvane::test::DialogAnswer acceptBox(SeenBox& seen)
{
    return orvane::test::DialogAnswer("a message box", orvane::test::DialogAnswer::Source::Modal,
                                      [&seen](QWidget& widget) -> std::string {
                                          // The returned string is the handler's report: text
                                          // describes what was wrong with the dialog, and an empty
                                          // string means that it was answered.
                                          auto* box = qobject_cast<QMessageBox*>(&widget);
                                          if (box == nullptr) {
                                              return "not a message box";
                                          }
                                          // Title and text are copied before the click, since the
                                          // click ends the dialog.
                                          seen = {box->windowTitle(), box->text()};
                                          box->button(QMessageBox::Ok)->click();
                                          return {};
                                      });
}

// Compares by distance, with a tolerance of a thousandth of a metre, because the positions come
// out of ray and angle arithmetic. A NaN coordinate fails too, as a comparison with NaN is false.
void expectNear(const glm::vec3& actual, const glm::vec3& expected)
{
    EXPECT_LT(glm::length(actual - expected), 1e-3f)
        << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of (" << expected.x << ", "
        << expected.y << ", " << expected.z << ")";
}

// ASSERT_ macros can only be used in functions returning void, so a failed creation is recorded
// with EXPECT_TRUE and an empty Project is handed back to let the fixture finish its construction.
Project newProject(const std::filesystem::path& folder)
{
    auto project = Project::create(folder, "Demo", ProjectTemplate::Empty);
    EXPECT_TRUE(project.has_value());
    return project ? std::move(*project) : Project();
}

// What the placement tests read, wherever the placement lives: the editing model, the
// viewport client and the main window whose status bar shows the results and whose
// children are the commands.
class PlacementTest : public orvane::test::WindowTest {
protected:
    // These three accessors are the only things the two fixtures supply. The helpers below go
    // through them, so a test reads the same whether it drives the placement directly or a whole
    // editor window.
    virtual EditorContext& context() = 0;
    virtual EditorViewportClient& client() = 0;
    virtual QMainWindow& frame() = 0;

    // Asks the context anew at each call instead of keeping a reference, because the context
    // points to a different scene while the window is playing.
    Scene& scene() { return *context().scene(); }
    QString status() { return frame().statusBar()->currentMessage(); }
    int steps() { return context().undoStack().count(); }
    // The newest step has index count - 1. On an empty stack that is -1, for which QUndoStack
    // returns an empty string.
    QString lastStep() { return context().undoStack().text(steps() - 1); }
    // The first angle stays 0, so the camera looks along negative z, and a negative pitch looks
    // down. From (0,10,0) at -45 degrees the view falls as fast as it advances and meets the
    // ground at (0,0,-10), the position several tests expect.
    void aim(glm::vec3 position, float pitch)
    {
        client().camera().setPosition(position);
        client().camera().setRotation(0.0f, pitch);
    }
    // A root entity with a cube renderer at the origin (a child "<name> Lid" with one
    // too when asked), or without any renderer.
    Uuid addEntity(const char* name, bool renderer, bool lid = false)
    {
        Uuid id;
        context().edit("Create", [&](Scene& edited) {
            const Entity entity = edited.createEntity(name);
            id = edited.uuidOf(entity);
            if (!renderer) {
                return;
            }
            edited.registry().emplace<MeshRendererComponent>(entity);
            if (lid) {
                // Above the entity, so that a ray at its middle hits the entity itself.
                const Entity child = edited.createEntity(std::string(name) + " Lid", Uuid(), entity);
                edited.registry().emplace<MeshRendererComponent>(child);
                edited.registry().get<TransformComponent>(child).position = {0, 3, 0};
            }
        });
        // Brings the world transforms up to date with the new entity and the lid's offset, so that
        // a test can cast a ray into the scene right away.
        scene().updateWorldTransforms();
        return id;
    }
    Entity selected() { return context().selectedEntity(); }
    glm::vec3 positionOf(Entity entity) { return scene().registry().get<TransformComponent>(entity).position; }
    // Finds a command by its exact visible text, including the "…" character, anywhere below the
    // main window. The result is null when nothing matches, so callers check it before use.
    QAction* command(const QString& text)
    {
        for (QAction* action : frame().findChildren<QAction*>()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }

    // The project goes into the first folder, and the second holds files that do not belong to it.
    // As base class members they exist before the fixtures' own members and are removed after
    // them, so the project's folder outlasts the objects working in it.
    orvane::test::TempDir dir_;
    orvane::test::TempDir outside_;
};

// The placement on its own: a project and its asset library, an editing model over an
// empty scene, a viewport client, and a bare main window.
class SceneAssetsTest : public PlacementTest {
protected:
    SceneAssetsTest()
    {
        // The context gets a plain pointer and scene_ stays the owner. This comes first because
        // scene() dereferences whatever the context holds.
        context_.setScene(scene_.get(), false);
        placement_->registerActions(actions_);
    }

    EditorContext& context() override { return context_; }
    EditorViewportClient& client() override { return client_; }
    QMainWindow& frame() override { return frame_; }

    app::AppContext app_{app::AppOptions{}};
    // The order of these members matters, as they are built from top to bottom and use each other:
    // the root comes from the project, the library from the root, the client from the context. The
    // scene is declared before the context, so it is destroyed after it.
    Project project_ = newProject(dir_.path() / "Demo");
    std::filesystem::path root_ = project_.rootDir();
    AssetLibrary assets_{root_};
    std::unique_ptr<Scene> scene_ = createTemplateScene(ProjectTemplate::Empty);
    EditorContext context_;
    EditorViewportClient client_{context_};
    QMainWindow frame_;
    WindowActions actions_{frame_};
    // Owned by the main window.
    SceneAssets* placement_ = new SceneAssets({frame_, app_, project_, assets_, context_, client_},
                                              [] { return std::shared_ptr<ScriptModule>(); });
};

// The placement through the window: the panels' requests and play mode.
class AssetFlowTest : public PlacementTest {
protected:
    AssetFlowTest()
    {
        // The project is moved into the window, which is why the root is read back from the window
        // and not from a project of the fixture.
        window_ = std::make_unique<EditorWindow>(app_, newProject(dir_.path() / "Demo"));
        root_ = window_->project().rootDir();
    }

    EditorContext& context() override { return window_->context(); }
    EditorViewportClient& client() override { return window_->viewportClient(); }
    QMainWindow& frame() override { return *window_; }

    // The sandbox is declared first so that it is in place before the application context and the
    // window are made, and is removed only after both are gone.
    orvane::test::SettingsSandbox settings_;
    app::AppContext app_{app::AppOptions{}};
    std::filesystem::path root_;
    std::unique_ptr<EditorWindow> window_;
};

TEST_F(SceneAssetsTest, ModelsFromOutsideAreImportedAndPlacedInFrontOfTheCamera)
{
    // 10 m up, looking 45 degrees down: the spot is on the ground 10 m ahead.
    aim({0, 10, 0}, -45.0f);
    writeModel(outside_.path() / "Rock.gltf", {"Rock"}, 0, 2.0f);
    const int before = steps();
    // The drop position is off centre on purpose. A file from outside ignores it and lands in
    // front of the camera, while the project's own file further down is placed at exactly this
    // point.
    placement_->dropOnViewport({text(outside_.path() / "Rock.gltf")}, {0.3f, 0.2f});

    ASSERT_TRUE(std::filesystem::exists(root_ / "Content" / "Models" / "Rock.gltf"));
    ASSERT_FALSE(isNull(selected()));
    EXPECT_EQ(scene().nameOf(selected()), "Rock");
    expectNear(positionOf(selected()), {0, 0, -10});
    EXPECT_EQ(status(), QStringLiteral("Added Rock (1 meshes, 2.0 m tall)"));
    // Copying the file and placing the model together cost one undo step.
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(lastStep(), QStringLiteral("Add Rock"));

    // The project's own model lands at the drop point and is not copied again.
    placement_->dropOnViewport({text(root_ / "Content" / "Models" / "Rock.gltf")}, {0.3f, 0.2f});
    // The expected point is computed with the same ray and dropPoint() instead of fixed numbers,
    // so the check does not depend on the camera's field of view or the size of the viewport.
    expectNear(positionOf(selected()), dropPoint(client().rayAt({0.3f, 0.2f})));
    EXPECT_FALSE(std::filesystem::exists(root_ / "Content" / "Models" / "Rock_1.gltf"));

    // A model 500 m across was most likely written in other units.
    writeModel(root_ / "Content" / "Models" / "Hill.gltf", {"Hill"}, 0, 500.0f);
    // The model is placed in spite of its size; the status only warns. The check covers the start
    // of the message alone.
    EXPECT_FALSE(isNull(placement_->addModelToScene(text(root_ / "Content" / "Models" / "Hill.gltf"), std::nullopt)));
    EXPECT_TRUE(status().startsWith(QStringLiteral("Hill is 500 m across - its file may use centimetres")))
        << status().toStdString();

    // Placing a file from outside asks for an import instead.
    SeenBox seen;
    {
        auto box = acceptBox(seen);
        EXPECT_TRUE(isNull(placement_->addModelToScene(text(outside_.path() / "Rock.gltf"), std::nullopt)));
    }
    EXPECT_EQ(seen.title, QStringLiteral("Add model"));

    // Import Model… copies the chosen models into the models folder and places them.
    QAction* import = command(QStringLiteral("Import Model…"));
    ASSERT_NE(import, nullptr);
    ASSERT_TRUE(import->isEnabled());
    orvane::test::SeenFileDialog dialog;
    {
        const auto file = orvane::test::answerFileDialog(text(outside_.path() / "Rock.gltf"), &dialog);
        import->trigger();
        EXPECT_TRUE(file.answered());
    }
    EXPECT_EQ(dialog.title, QStringLiteral("Import Model"));
    EXPECT_EQ(dialog.filters, QStringList{QStringLiteral("glTF 2.0 models (*.glb *.gltf)")});
    // Rock.gltf is already in the folder, so the second copy gets the suffix _1. The entity is
    // then called Rock_1 although the mesh inside is still "Rock": its name follows the file.
    EXPECT_TRUE(std::filesystem::exists(root_ / "Content" / "Models" / "Rock_1.gltf"));
    EXPECT_EQ(scene().nameOf(selected()), "Rock_1");
}

TEST_F(AssetFlowTest, MaterialsGoOnlyFromTheProjectToTheObjectUnderTheDrop)
{
    // Five metres back and looking level, so the middle of the viewport, {0, 0}, points straight
    // at the origin, where both entities stand. Only Crate has a renderer there to be hit.
    aim({0, 0, 5}, 0.0f);
    const Uuid crate = addEntity("Crate", true, true);
    const Uuid bare = addEntity("Bare", false);
    writeText(root_ / "Content" / "Materials" / "Red.omat", "{}");
    writeText(outside_.path() / "Blue.omat", "{}");
    // Looks the entity up again at each call, so the value read is the current one. The lid is the
    // crate's only child, hence front().
    const auto materialOf = [&](bool lid) {
        Entity entity = scene().findByUuid(crate);
        if (lid) {
            entity = scene().childrenOf(entity).front();
        }
        return scene().registry().get<MeshRendererComponent>(entity).material;
    };
    const int before = steps();

    window_->dropOnViewport({text(outside_.path() / "Blue.omat")}, {0, 0});
    EXPECT_EQ(materialOf(false), "");
    EXPECT_EQ(steps(), before) << "a material from outside changes nothing";
    EXPECT_FALSE(std::filesystem::exists(root_ / "Content" / "Materials" / "Blue.omat"));

    // A point close to the corner of the viewport, where the ray passes beside the objects. The
    // miss is reported in the status bar and leaves the history alone.
    window_->dropOnViewport({text(root_ / "Content" / "Materials" / "Red.omat")}, {0.95f, 0.95f});
    EXPECT_EQ(status(), QStringLiteral("Drop the material onto an object"));
    EXPECT_EQ(steps(), before);

    window_->dropOnViewport({text(root_ / "Content" / "Materials" / "Red.omat")}, {0, 0});
    EXPECT_EQ(materialOf(false), "Content/Materials/Red.omat");
    // The lid was not under the drop but gets the material as well, and the whole assignment is
    // still a single undo step.
    EXPECT_EQ(materialOf(true), "Content/Materials/Red.omat");
    EXPECT_EQ(status(), QStringLiteral("Crate now uses Red.omat"));
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(lastStep(), QStringLiteral("Assign Material"));

    EXPECT_FALSE(window_->assignMaterial(bare, text(root_ / "Content" / "Materials" / "Red.omat")));
    EXPECT_EQ(status(), QStringLiteral("Bare has no Mesh Renderer to give a material"));

    // The content browser's request goes to the selection and asks for one when there is none.
    auto* browser = window_->findChild<ContentBrowserPanel*>();
    ASSERT_NE(browser, nullptr);
    // An empty id clears the selection.
    window_->context().select(Uuid());
    // Emitting the panel's signal takes the place of a click in the browser and also tests that
    // the window is connected to it.
    emit browser->applyMaterialRequested(text(root_ / "Content" / "Materials" / "Red.omat"));
    EXPECT_EQ(status(), QStringLiteral("Select an object first"));
    window_->context().select(bare);
    emit browser->applyMaterialRequested(text(root_ / "Content" / "Materials" / "Red.omat"));
    EXPECT_EQ(status(), QStringLiteral("Bare has no Mesh Renderer to give a material"));
    // The count is still one above the start, so neither the refused assignments nor the missing
    // selection left a step behind.
    EXPECT_EQ(steps(), before + 1);
}

TEST_F(SceneAssetsTest, HdrImagesBecomeTheSkyInOneUndoStep)
{
    // One header line is the whole content. Dropping such a file is enough to set it as the sky,
    // whereas the picker test further down sees a file without a readable picture refused.
    writeText(outside_.path() / "noon.hdr", "#?RADIANCE\n");
    writeText(root_ / "Content" / "Other" / "dusk.hdr", "#?RADIANCE\n");
    const int before = steps();

    placement_->dropOnViewport({text(outside_.path() / "noon.hdr")}, {0, 0});
    EXPECT_TRUE(std::filesystem::exists(root_ / "Content" / "Textures" / "noon.hdr"));
    EXPECT_EQ(scene().environment().skyTexture, "Content/Textures/noon.hdr");
    EXPECT_EQ(steps(), before + 1);
    EXPECT_TRUE(lastStep().endsWith(QStringLiteral("Set HDR Sky"))) << lastStep().toStdString();

    // One lying elsewhere in the project is copied beside the other textures first.
    placement_->dropOnViewport({text(root_ / "Content" / "Other" / "dusk.hdr")}, {0, 0});
    EXPECT_TRUE(std::filesystem::exists(root_ / "Content" / "Textures" / "dusk.hdr"));
    EXPECT_EQ(scene().environment().skyTexture, "Content/Textures/dusk.hdr");
}

TEST_F(SceneAssetsTest, ImportsSortFilesByKindAndGoOnAfterAFailure)
{
    writeText(outside_.path() / "Enemy.cpp", "ORVANE_BEHAVIOUR(Enemy);\n");
    writeText(outside_.path() / "rock.png", "png");
    std::filesystem::create_directories(root_ / "Scripts" / "Sub");

    // A folder inside Scripts is kept as the target for a script. The next call names Content,
    // which is no place for a script, so that copy goes to the top of Scripts.
    placement_->importModels({text(outside_.path() / "Enemy.cpp")}, text(root_ / "Scripts" / "Sub"));
    EXPECT_TRUE(std::filesystem::exists(root_ / "Scripts" / "Sub" / "Enemy.cpp"));
    placement_->importModels({text(outside_.path() / "Enemy.cpp")}, text(root_ / "Content"));
    EXPECT_TRUE(std::filesystem::exists(root_ / "Scripts" / "Enemy.cpp"));

    SeenBox seen;
    {
        auto box = acceptBox(seen);
        // The missing file is listed first, so the second one can only arrive if the import goes
        // on after the failure. No target folder is given, and the image goes to Content/Textures
        // by its kind.
        placement_->importModels({text(outside_.path() / "missing.png"), text(outside_.path() / "rock.png")}, {});
    }
    EXPECT_EQ(seen.title, QStringLiteral("Import failed"));
    EXPECT_TRUE(std::filesystem::exists(root_ / "Content" / "Textures" / "rock.png")) << "the next file still comes";
}

TEST_F(SceneAssetsTest, ScriptsAttachOnceAndStartWithoutTheOldParameters)
{
    aim({0, 0, 5}, 0.0f);
    const Uuid hero = addEntity("Hero", true);
    // Two behaviours are registered and Player comes first, yet Enemy is expected: the one named
    // like the file wins over the first in the text.
    writeText(root_ / "Scripts" / "Enemy.cpp", "ORVANE_BEHAVIOUR(Player);\nORVANE_BEHAVIOUR(Enemy);\n");
    // The macro stands in a comment here, so the file counts as registering nothing and is refused
    // below.
    writeText(root_ / "Scripts" / "Helpers.cpp", "// ORVANE_BEHAVIOUR(Nobody);\n");
    writeText(root_ / "Content" / "Scripts" / "patrol.lua", "return {}\n");
    writeText(outside_.path() / "stray.lua", "return {}\n");
    const auto script = [&]() -> const ScriptComponent& {
        return scene().registry().get<ScriptComponent>(scene().findByUuid(hero));
    };
    const int before = steps();

    placement_->dropOnViewport({text(root_ / "Scripts" / "Enemy.cpp")}, {0, 0});
    EXPECT_EQ(script().behaviour, "Enemy");
    EXPECT_EQ(status(), QStringLiteral("Enemy is attached; build the scripts (Ctrl+B) to run it"));
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(lastStep(), QStringLiteral("Attach Script"));
    // Setting the parameters is an undo step of its own. The total of before + 2 checked below is
    // therefore one for attaching, one for this, and none for attaching the same behaviour again.
    context().edit("Parameters", [&](Scene& edited) {
        edited.registry().get<ScriptComponent>(edited.findByUuid(hero)).parameters = "speed=3";
    });

    // Clears the earlier message, so that an empty status afterwards proves that attaching again
    // reported nothing.
    frame().statusBar()->clearMessage();
    EXPECT_TRUE(placement_->attachScript(hero, text(root_ / "Scripts" / "Enemy.cpp")));
    EXPECT_EQ(steps(), before + 2) << "the behaviour it already runs adds no step";
    EXPECT_EQ(status(), QString());
    EXPECT_EQ(script().parameters, "speed=3");

    EXPECT_TRUE(placement_->attachScript(hero, text(root_ / "Content" / "Scripts" / "patrol.lua")));
    // A Lua script is stored by its path relative to the project, a C++ one by its behaviour name.
    // The old parameters belonged to Enemy and are dropped with it.
    EXPECT_EQ(script().behaviour, "Content/Scripts/patrol.lua");
    EXPECT_EQ(script().parameters, "");
    EXPECT_EQ(status(), QStringLiteral("Hero now runs Content/Scripts/patrol.lua"));

    EXPECT_FALSE(placement_->attachScript(hero, text(outside_.path() / "stray.lua")));
    EXPECT_EQ(status(), QStringLiteral("stray.lua is not inside the project"));
    EXPECT_FALSE(placement_->attachScript(hero, text(root_ / "Scripts" / "Helpers.cpp")));
    EXPECT_EQ(status(), QStringLiteral("Helpers.cpp registers no behaviour (ORVANE_BEHAVIOUR)"));
    // Both refusals above left the previous script in place.
    EXPECT_EQ(script().behaviour, "Content/Scripts/patrol.lua");

    placement_->dropOnViewport({text(root_ / "Scripts" / "Enemy.cpp")}, {0.95f, 0.95f});
    EXPECT_EQ(status(), QStringLiteral("Drop the script onto an object"));
}

TEST_F(AssetFlowTest, PrefabsAreSavedFromTheSelectionAndDroppedAsNewRoots)
{
    QAction* save = command(QStringLiteral("Save Selection as Prefab…"));
    ASSERT_NE(save, nullptr);
    // The command is enabled even with nothing selected; triggering it then explains what to
    // select.
    ASSERT_TRUE(save->isEnabled());
    SeenBox seen;
    {
        auto box = acceptBox(seen);
        save->trigger();
    }
    EXPECT_EQ(seen.title, QStringLiteral("Save as Prefab"));
    EXPECT_EQ(seen.text, QStringLiteral("Select the entity to save (its children come along)."));

    const Uuid tree = addEntity("Tree", true, true);
    window_->context().select(tree);
    orvane::test::SeenFileDialog dialog;
    {
        // The dialog proposes Tree.oprefab after the entity's name, but the answer typed here ends
        // in .json. The right extension is appended and not exchanged, which gives
        // Tree.json.oprefab.
        const auto file = orvane::test::answerFileDialog(text(root_ / "Content" / "Prefabs" / "Tree.json"), &dialog);
        save->trigger();
        EXPECT_TRUE(file.answered());
    }
    EXPECT_EQ(dialog.folder + QStringLiteral("/") + dialog.fileName,
              text(root_ / "Content" / "Prefabs" / "Tree.oprefab"));
    const std::filesystem::path prefab = root_ / "Content" / "Prefabs" / "Tree.json.oprefab";
    ASSERT_TRUE(std::filesystem::exists(prefab));
    EXPECT_EQ(status(), QStringLiteral("Saved prefab Tree.json.oprefab"));

    // Dropped on an entity of the hierarchy, a prefab still becomes a root in front of the camera.
    aim({0, 10, 0}, -45.0f);
    auto* hierarchy = window_->findChild<SceneHierarchyPanel*>();
    ASSERT_NE(hierarchy, nullptr);
    emit hierarchy->filesDropped(tree, {text(prefab)});
    const Entity placed = selected();
    ASSERT_FALSE(isNull(placed));
    // The copy needs an id of its own, since the original tree is still in the scene.
    EXPECT_NE(scene().uuidOf(placed), tree);
    EXPECT_EQ(scene().nameOf(placed), "Tree");
    EXPECT_TRUE(isNull(scene().parentOf(placed)));
    EXPECT_EQ(scene().childrenOf(placed).size(), 1u);
    expectNear(positionOf(placed), {0, 0, -10});
    // The step is named after the file without its last extension, Tree.json, while the entity
    // keeps the name Tree that was saved in the prefab.
    EXPECT_EQ(lastStep(), QStringLiteral("Add Tree.json"));
}

TEST_F(AssetFlowTest, DuringPlayModelsGoToTheRunningCopyAndTheHistoryStaysOut)
{
    writeModel(root_ / "Content" / "Models" / "Rock.gltf", {"Rock"});
    aim({0, 10, 0}, -45.0f);
    const int before = steps();
    // Counted before play starts, to compare with the edited scene after stopping.
    const std::uint64_t editEntities = window_->editScene()->entityCount();
    window_->play();
    ASSERT_TRUE(window_->isPlaying());
    // Play runs on a copy of the scene, and the context now points to that copy. The helpers
    // therefore read the running scene from here until stop().
    ASSERT_NE(window_->context().scene(), window_->editScene());

    // A project model dropped while playing goes the import way: in front of the camera.
    window_->dropOnViewport({text(root_ / "Content" / "Models" / "Rock.gltf")}, {0.3f, 0.2f});
    ASSERT_FALSE(isNull(selected()));
    EXPECT_EQ(scene().nameOf(selected()), "Rock");
    expectNear(positionOf(selected()), {0, 0, -10});
    EXPECT_FALSE(std::filesystem::exists(root_ / "Content" / "Models" / "Rock_1.gltf")) << "not copied again";
    EXPECT_EQ(steps(), before);

    window_->stop();
    // The rock existed only in the running copy, so the edited scene has as many entities as
    // before.
    EXPECT_EQ(window_->editScene()->entityCount(), editEntities);
}

TEST_F(SceneAssetsTest, TheViewportTakesDropsOfAssetFilesOnly)
{
    // These files are not created for the table below: whether a drop is accepted depends on the
    // URL and the extension alone.
    const auto file = [&](const char* name) { return QUrl::fromLocalFile(text(outside_.path() / name)); };
    // One fitting file is enough for a mixed drop to be accepted. An image alone is not, because
    // it has no place in the scene by itself.
    const struct {
        const char* what;
        QList<QUrl> urls;
        bool accepted;
    } cases[] = {
        {"nothing", {}, false},
        {"an image", {file("a.png")}, false},
        {"a model, any case", {file("a.GLB")}, true},
        {"a model on the web", {QUrl(QStringLiteral("https://example.com/a.glb"))}, false},
        {"a script among others", {file("a.png"), file("a.lua")}, true},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(client_.viewportAcceptsDrop(row.urls), row.accepted) << row.what;
    }

    // Only the local files of a drop arrive.
    writeText(outside_.path() / "rock.png", "png");
    // The client is called directly, without asking first whether it accepts the drop, so the
    // image is handed on and imported. It also shows that the placement listens to the client, as
    // the test does not call the placement itself.
    client_.viewportDropped({QUrl(QStringLiteral("https://example.com/web.png")), file("rock.png")}, {0, 0});
    EXPECT_TRUE(std::filesystem::exists(root_ / "Content" / "Textures" / "rock.png"));
    EXPECT_FALSE(std::filesystem::exists(root_ / "Content" / "Textures" / "web.png"));
}

// The pickers, on their own: a project, its asset library and the answers to their
// questions, with no window around them.

class AssetPickerTest : public orvane::test::WindowTest {
protected:
    // A component's field (`component` null: an environment setting) as the
    // inspector hands it to the picker.
    static const FieldDesc* described(const char* component, const char* key)
    {
        if (component == nullptr) {
            for (const EnvironmentFieldDesc& setting : environmentFields()) {
                if (setting.field.key == key) {
                    return &setting.field;
                }
            }
            return nullptr;
        }
        const ComponentDesc* desc = ComponentRegistry::builtin().find(component);
        // An unknown component or key gives null, which pick() below turns into a test failure.
        return desc != nullptr ? desc->findField(key) : nullptr;
    }
    std::optional<std::string> pick(const FieldDesc& field) { return pickers_.pickAsset(&parent_, field); }
    std::optional<std::string> pick(const char* component, const char* key)
    {
        const FieldDesc* field = described(component, key);
        if (field == nullptr) {
            // Without this failure a misspelt key would return nothing, just like a cancelled
            // dialog, and the rows that expect no result would pass unnoticed.
            ADD_FAILURE() << "no field " << key;
            return std::nullopt;
        }
        return pick(*field);
    }

    orvane::test::TempDir dir_;
    orvane::test::TempDir outside_;
    Project project_ = newProject(dir_.path() / "Demo");
    std::filesystem::path root_ = project_.rootDir();
    AssetLibrary assets_{root_};
    QWidget parent_;
    AssetPickers pickers_{parent_, project_, assets_};
};

TEST_F(AssetPickerTest, FieldsPickFilesByAssetKindAndCopyOutsideOnesIn)
{
    // A cancelled dialog returns nothing; its title and filter tell which picker the
    // field's asset kind chose.
    const QString images = QStringLiteral("Images (*.png *.jpg *.jpeg *.tga *.bmp);;"
                                          "Images inside a glTF model (*.glb *.gltf)");
    const struct {
        const char* component; // null: the environment
        const char* key;
        const char* title;
        QString filter;
    } fields[] = {
        {nullptr, "skyTexture", "Choose HDR Environment", "Radiance HDR, equirectangular (*.hdr)"},
        {"AudioSource", "audioClip", "Choose Sound", "Sounds (*.wav *.flac *.mp3)"},
        {"MeshRenderer", "material", "Choose Material", "Materials (*.omat)"},
        {"Foliage", "material", "Choose Material", "Materials (*.omat)"},
        {"Timeline", "timeline", "Choose Timeline", "Timelines (*.otimeline)"},
        {"Animator", "controller", "Choose Animator Controller", "Animator Controllers (*.oanim)"},
        {"Decal", "decalTexture", "Choose Texture", images},
        {"Terrain", "texture", "Choose Texture", images},
        {"Terrain", "heightmap", "Choose Texture", images},
        {"MeshRenderer", "normalTexture", "Choose Texture", images},
        {"MeshRenderer", "meshAsset", "Choose Mesh", "glTF 2.0 models (*.glb *.gltf)"},
        {"Foliage", "meshAsset", "Choose Mesh", "glTF 2.0 models (*.glb *.gltf)"},
    };
    for (const auto& row : fields) {
        SCOPED_TRACE(row.key);
        orvane::test::SeenFileDialog dialog;
        {
            const auto cancel = orvane::test::cancelFileDialog(&dialog);
            EXPECT_FALSE(pick(row.component, row.key).has_value());
            // The empty result alone would also fit a picker that opened nothing, so the test
            // checks that the dialog really appeared.
            EXPECT_TRUE(cancel.answered());
        }
        EXPECT_EQ(dialog.title, QString::fromLatin1(row.title));
        EXPECT_EQ(dialog.filters.join(QStringLiteral(";;")), row.filter);
        EXPECT_EQ(dialog.folder, text(root_ / "Content"));
    }

    // The kind decides, never the key; a field without a kind opens nothing.
    FieldDesc field = *described("MeshRenderer", "material");
    field.assetKind = AssetKind::Texture;
    orvane::test::SeenFileDialog dialog;
    {
        const auto cancel = orvane::test::cancelFileDialog(&dialog);
        EXPECT_FALSE(pick(field).has_value());
    }
    EXPECT_EQ(dialog.title, QStringLiteral("Choose Texture"));
    field.assetKind = AssetKind::None;
    {
        const orvane::test::NoDialog quiet;
        EXPECT_FALSE(pick(field).has_value());
    }

    // An image from outside is copied in beside the one of the same name, and the
    // field names the copy.
    QImage image(2, 2, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(text(outside_.path() / "rock.png")));
    std::filesystem::create_directories(root_ / "Content" / "Textures");
    // The same name is taken inside the project beforehand, which forces the copy to be called
    // rock_1.png.
    ASSERT_TRUE(image.save(text(root_ / "Content" / "Textures" / "rock.png")));
    {
        const auto file = orvane::test::answerFileDialog(text(outside_.path() / "rock.png"));
        EXPECT_EQ(pick("MeshRenderer", "baseColorTexture"), std::optional<std::string>("Content/Textures/rock_1.png"));
    }
    EXPECT_TRUE(std::filesystem::exists(root_ / "Content" / "Textures" / "rock_1.png"));

    // Timelines are never copied: one from outside is refused, one inside is taken.
    writeText(outside_.path() / "Cut.otimeline", "{}");
    SeenBox seen;
    {
        // Two dialogs follow each other in this one call: the file choice, then the refusal. Both
        // answers have to be ready before pick() runs.
        const auto file = orvane::test::answerFileDialog(text(outside_.path() / "Cut.otimeline"));
        auto refused = acceptBox(seen);
        EXPECT_FALSE(pick("Timeline", "timeline").has_value());
    }
    EXPECT_EQ(seen.text, QStringLiteral("Choose a file inside the project."));
    // Searches the whole project instead of one folder, since a wrongly made copy could lie
    // anywhere in it.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
        EXPECT_NE(entry.path().filename(), "Cut.otimeline");
    }
    writeText(root_ / "Content" / "Intro.otimeline", "{}");
    {
        const auto file = orvane::test::answerFileDialog(text(root_ / "Content" / "Intro.otimeline"));
        EXPECT_EQ(pick("Timeline", "timeline"), std::optional<std::string>("Content/Intro.otimeline"));
    }

    // A material that does not load is refused.
    writeText(root_ / "Content" / "Broken.omat", "not a material");
    {
        const auto file = orvane::test::answerFileDialog(text(root_ / "Content" / "Broken.omat"));
        auto refused = acceptBox(seen);
        EXPECT_FALSE(pick("MeshRenderer", "material").has_value());
    }
    EXPECT_EQ(seen.title, QStringLiteral("Cannot use material"));
}

TEST_F(AssetPickerTest, FilesFromOutsideGoIntoTheFolderOfTheirKind)
{
    // The copy is made before the check, so a file that then fails it stays in the
    // project all the same.
    const struct {
        const char* component; // null: the environment
        const char* key;
        const char* file;
        const char* copy;
        bool refused;
    } rows[] = {
        {"AudioSource", "audioClip", "hit.wav", "Content/Audio/hit.wav", false},
        {"MeshRenderer", "material", "Red.omat", "Content/Materials/Red.omat", true},
        {nullptr, "skyTexture", "noon.hdr", "Content/Textures/noon.hdr", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        // The text is valid for none of the three kinds. The sound is accepted all the same, so
        // its content is not checked, while the material and the sky are refused.
        writeText(outside_.path() / row.file, "not what its name says");
        const auto file = orvane::test::answerFileDialog(text(outside_.path() / row.file));
        std::optional<std::string> picked;
        if (row.refused) {
            SeenBox seen;
            auto refused = acceptBox(seen);
            picked = pick(row.component, row.key);
        } else {
            picked = pick(row.component, row.key);
        }
        // A refused file leaves the field without a value, but the next check finds its copy in
        // the project.
        EXPECT_EQ(picked, row.refused ? std::nullopt : std::optional<std::string>(row.copy));
        EXPECT_TRUE(std::filesystem::exists(root_ / row.copy));
    }
}

TEST_F(AssetPickerTest, ModelFieldsChooseAMeshOrAnImageByItsRow)
{
    writeModel(outside_.path() / "crate.gltf", {"Mesh0", "Mesh1", "Mesh2"});
    // Two meshes share a name and the third differs, to show when the list adds an index to a
    // name.
    writeModel(root_ / "Content" / "Models" / "twins.gltf", {"Crate", "Crate", "Lid"});
    writeModel(root_ / "Content" / "Models" / "single.gltf", {"Mesh0"}, 1);
    // Picks for the field with `file` typed into the file dialog and `choice` taken
    // from the list that follows (empty: that list is cancelled, null: none may come).
    const auto pickIn = [&](const char* key, const std::filesystem::path& file, const char* choice,
                            QStringList* offered = nullptr) {
        // Declared first and so destroyed last: it stands guard for the whole pick, beyond the
        // dialogs that are answered below.
        const orvane::test::NoDialog noMore;
        const auto answer = orvane::test::answerFileDialog(text(file));
        // Optional, because an answer for the list may only be set up when the list is expected;
        // for a null choice it stays empty.
        std::optional<orvane::test::DialogAnswer> chosen;
        if (choice != nullptr) {
            chosen.emplace(*choice == '\0' ? orvane::test::cancelInputDialog()
                                           : orvane::test::answerInputDialog(QString::fromUtf8(choice), offered));
        }
        return pick("MeshRenderer", key);
    };
    const std::filesystem::path models = root_ / "Content" / "Models";

    QStringList offered;
    // The stored value is the path in the project, a # and the mesh's index: Mesh1 is the second
    // row, hence #1.
    EXPECT_EQ(pickIn("meshAsset", outside_.path() / "crate.gltf", "Mesh1", &offered),
              std::optional<std::string>("Content/Models/crate.gltf#1"));
    EXPECT_EQ(offered, QStringList({"Mesh0", "Mesh1", "Mesh2"}));
    EXPECT_TRUE(std::filesystem::exists(models / "crate.gltf")) << "copied in";

    // Meshes of one name are told apart by their index, so the second can be chosen.
    EXPECT_EQ(pickIn("meshAsset", models / "twins.gltf", "Crate#1", &offered),
              std::optional<std::string>("Content/Models/twins.gltf#1"));
    // Only the repeated name carries an index. Lid is unique and is shown plain.
    EXPECT_EQ(offered, QStringList({"Crate#0", "Crate#1", "Lid"}));

    EXPECT_FALSE(pickIn("meshAsset", models / "twins.gltf", "").has_value()) << "cancelling the mesh choice";

    EXPECT_EQ(pickIn("meshAsset", models / "single.gltf", nullptr),
              std::optional<std::string>("Content/Models/single.gltf#0"))
        << "a single mesh is taken without asking";
    // Images use #tex and their index, which keeps them apart from the meshes of the same file.
    // This model has a single image, and the list still appears.
    EXPECT_EQ(pickIn("baseColorTexture", models / "single.gltf", "Image0"),
              std::optional<std::string>("Content/Models/single.gltf#tex0"))
        << "the image is always chosen";

    SeenBox seen;
    {
        // twins.gltf was written without images, so a texture field can take nothing from it, and
        // the user is told so instead of getting an empty list.
        const auto file = orvane::test::answerFileDialog(text(models / "twins.gltf"));
        auto refused = acceptBox(seen);
        EXPECT_FALSE(pick("Terrain", "texture").has_value());
    }
    EXPECT_EQ(seen.text, QStringLiteral("The model contains no images."));
}

} // namespace
} // namespace orvane::editor
