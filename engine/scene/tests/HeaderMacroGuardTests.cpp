// The window system's headers define None, Bool and Status as macros, and the
// editor and player include them beside the scene headers. Every scene header must
// still compile after those definitions, and must leave them as it found them.

#include <gtest/gtest.h>

#define None 0L
#define Bool int
#define Status int

#include <orvane/scene/AnimationComponents.h>
#include <orvane/scene/AudioComponents.h>
#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/BuiltinComponents.h>
#include <orvane/scene/CameraComponent.h>
#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/ComponentStorage.h>
#include <orvane/scene/ComponentType.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/EnvironmentSettings.h>
#include <orvane/scene/FieldDesc.h>
#include <orvane/scene/ParticleComponents.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/Registry.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneComponents.h>
#include <orvane/scene/SparseSet.h>
#include <orvane/scene/View.h>
#include <orvane/scene/WorldComponents.h>

namespace orvane::macro_guard_tests {
namespace {

constexpr long kNone = None;
constexpr Bool kBool = 1;
constexpr Status kStatus = 2;

TEST(HeaderMacroGuard, SceneHeadersCompileUnderWindowSystemMacrosAndKeepThem)
{
    EXPECT_EQ(kNone, 0L);
    EXPECT_EQ(kBool, 1);
    EXPECT_EQ(kStatus, 2);
    EXPECT_EQ(static_cast<int>(FieldKind::Int), 1);
    EXPECT_EQ(MeshRendererComponent{}.visible, true);
}

} // namespace
} // namespace orvane::macro_guard_tests
