// Description of the audio source.

#include <orvane/scene/AudioComponents.h>

#include "BuiltinDescriptions.h"

namespace orvane {

namespace {
using R = ComponentRegistry;
} // namespace

// Volume may go above 1, up to 4, while pitch and both distances start above zero, which keeps
// zero out of their ranges. Each row is limited on its own. The bus names stand in the order of
// the enum's values, so a name inserted in the middle would relabel the values after it.
ComponentDesc describeAudioSource()
{
    using C = AudioSourceComponent;
    ComponentDesc desc = R::describe<C>("AudioSource", "Audio Source");
    desc.fields = {
        R::assetField(&C::audioClip, "audioClip", "Clip", AssetKind::Sound),
        withRange(R::field(&C::volume, "volume", "Volume", FieldKind::Float), 0.0f, 4.0f, 0.01f),
        withRange(R::field(&C::pitch, "pitch", "Pitch", FieldKind::Float), 0.05f, 4.0f, 0.01f),
        R::field(&C::loop, "loop", "Loop", FieldKind::Bool),
        R::field(&C::playOnStart, "playOnStart", "Play on Start", FieldKind::Bool),
        R::field(&C::spatial, "spatial", "3D", FieldKind::Bool),
        withRange(R::field(&C::minDistance, "minDistance", "Min Distance", FieldKind::Float), 0.01f, 1000.0f, 0.1f),
        withRange(R::field(&C::maxDistance, "maxDistance", "Max Distance", FieldKind::Float), 0.1f, 10000.0f, 0.5f),
        withOptions(R::field(&C::bus, "bus", "Bus", FieldKind::Enum), {"Music", "SFX", "UI", "Voice", "Ambience"}),
    };
    return desc;
}

} // namespace orvane
