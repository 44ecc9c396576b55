// Play mode on its own, over an editing model and a viewport client with no window
// around them: the running copy and the edit scene it leaves as it was.

#include <map>
#include <memory>
#include <string>

#include <QUndoStack>
#include <QWidget>

#include <gtest/gtest.h>

#include <orvane/editor/EditorContext.h>
#include <orvane/input/InputState.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "PlayMode.h"

namespace orvane::editor {
namespace {

constexpr float kSteppedFrame = 1.0f / 60.0f;

class PlayModeObjectTest : public orvane::test::WindowTest {
protected:
    PlayModeObjectTest()
    {
        edit_->updateWorldTransforms();
        context_.setScene(edit_.get(), false);
        // Owned by the widget, which goes first: the game stops while the model lives.
        mode_ = new PlayMode(window_, context_, client_, dir_.path(),
                             {.editScene = [this] { return edit_.get(); },
                              .library = [] { return std::shared_ptr<ScriptModule>(); },
                              .input = [this] { return &input_; },
                              .beforePlay = {}});
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            client_.viewportTick(kSteppedFrame, InputState{}, false);
        }
    }

    orvane::test::TempDir dir_;
    std::unique_ptr<Scene> edit_ = createTemplateScene(ProjectTemplate::Physics);
    EditorContext context_;
    EditorViewportClient client_{context_};
    InputState input_;
    QWidget window_;
    PlayMode* mode_ = nullptr;
};

TEST_F(PlayModeObjectTest, BodiesFallInTheCopyAndTheEditSceneComesBackAsItWas)
{
    context_.edit(QStringLiteral("Rename"), [](Scene& scene) { scene.rename(scene.roots().front(), "Renamed"); });
    Scene* edit = edit_.get();
    const std::string before = SceneSerializer::toString(*edit);
    const int steps = context_.undoStack().count();

    mode_->play();
    Scene* running = context_.scene();
    ASSERT_NE(running, edit);
    EXPECT_TRUE(mode_->isPlaying());
    EXPECT_TRUE(context_.isPlaying());
    std::map<Uuid, float> heights;
    running->registry().view<RigidBodyComponent>().each([&](Entity entity, const RigidBodyComponent& body) {
        if (body.motion == BodyMotion::Dynamic) {
            heights[running->uuidOf(entity)] = running->worldMatrix(entity)[3].y;
        }
    });
    ASSERT_FALSE(heights.empty());
    frames(30);
    int fallen = 0;
    for (const auto& [id, height] : heights) {
        fallen += running->worldMatrix(running->findByUuid(id))[3].y < height - 0.01f ? 1 : 0;
    }
    EXPECT_GT(fallen, 0);
    EXPECT_EQ(SceneSerializer::toString(*edit), before);

    mode_->stop();
    EXPECT_FALSE(mode_->isPlaying());
    EXPECT_EQ(mode_->simulation(), nullptr);
    EXPECT_EQ(client_.game, nullptr);
    EXPECT_EQ(context_.scene(), edit);
    EXPECT_FALSE(context_.isPlaying());
    EXPECT_EQ(SceneSerializer::toString(*edit), before);
    EXPECT_EQ(context_.undoStack().count(), steps);
}

} // namespace
} // namespace orvane::editor
