// Descriptions of the animation components: animator, skin, model node and
// timeline.

#include <orvane/scene/AnimationComponents.h>

#include "BuiltinDescriptions.h"

namespace orvane {

namespace {
using R = ComponentRegistry;
} // namespace

// The speed range reaches below zero, unlike the timeline's. model and clip are plain text rows,
// while controller is an asset row restricted to its own asset kind.
ComponentDesc describeAnimator()
{
    using C = AnimatorComponent;
    ComponentDesc desc = R::describe<C>("Animator", "Animator");
    // The assignment replaces the whole list, so a member without a row here is not described.
    desc.fields = {
        R::field(&C::model, "model", "Model", FieldKind::Text),
        R::field(&C::clip, "clip", "Clip", FieldKind::Text),
        withRange(R::field(&C::speed, "speed", "Speed", FieldKind::Float), -10.0f, 10.0f, 0.05f),
        R::field(&C::loop, "loop", "Loop", FieldKind::Bool),
        R::field(&C::playOnStart, "playOnStart", "Play on Start", FieldKind::Bool),
        R::assetField(&C::controller, "controller", "Controller (.oanim)", AssetKind::AnimatorController),
    };
    return desc;
}

// The index range starts at -1, not 0, so negative values are legitimate input. The limits are
// floats even for an Int field; 1000000 is still exact in a float.
ComponentDesc describeSkin()
{
    using C = SkinComponent;
    ComponentDesc desc = R::describe<C>("Skin", "Skin");
    desc.fields = {
        withRange(R::field(&C::skin, "skin", "Skin Index", FieldKind::Int), -1.0f, 1000000.0f, 1.0f),
    };
    return desc;
}

// Uses the same limits as the skin index, including the -1.
ComponentDesc describeModelNode()
{
    using C = ModelNodeComponent;
    ComponentDesc desc = R::describe<C>("ModelNode", "Model Node");
    desc.fields = {
        withRange(R::field(&C::node, "node", "Node Index", FieldKind::Int), -1.0f, 1000000.0f, 1.0f),
    };
    return desc;
}

// Speed runs from 0 to 100, so zero is in range but negative values are not.
ComponentDesc describeTimeline()
{
    using C = TimelineComponent;
    ComponentDesc desc = R::describe<C>("Timeline", "Timeline");
    desc.fields = {
        R::assetField(&C::timeline, "timeline", "Timeline", AssetKind::Timeline),
        R::field(&C::playOnStart, "playOnStart", "Play On Start", FieldKind::Bool),
        R::field(&C::loop, "loop", "Loop", FieldKind::Bool),
        withRange(R::field(&C::speed, "speed", "Speed", FieldKind::Float), 0.0f, 100.0f, 0.05f),
    };
    return desc;
}

} // namespace orvane
