#pragma once

// Every component record of the engine, for code that handles them all (scene
// files, duplication checks, the renderer's and the runtime's gathering passes).

#include <orvane/scene/AnimationComponents.h>
#include <orvane/scene/AudioComponents.h>
#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/CameraComponent.h>
#include <orvane/scene/ParticleComponents.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/SceneComponents.h>
#include <orvane/scene/WorldComponents.h>
