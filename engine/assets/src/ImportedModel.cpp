#include <orvane/assets/ImportedModel.h>

#include <algorithm>

namespace orvane {

float importedAlphaCutoff(const ImportedMaterial& material)
{
    // Alpha comes from the base-colour texture: without one there is nothing to test.
    if (material.baseColorTexture < 0) {
        return 0.0f;
    }
    if (material.alphaMode == ImportedMaterial::AlphaMode::Mask) {
        // A cutoff of 0 would keep every texel, which is what Opaque is for.
        return std::clamp(material.alphaCutoff, 0.01f, 1.0f);
    }
    if (material.alphaMode == ImportedMaterial::AlphaMode::Blend || material.baseColorHasAlpha) {
        return 0.5f;
    }
    return 0.0f;
}

} // namespace orvane
