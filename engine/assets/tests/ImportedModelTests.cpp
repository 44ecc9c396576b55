/*
 * Checks how importedAlphaCutoff reduces a material's texture index, alpha mode, stored cutoff and
 * PNG alpha flag to one effective cutoff, and how a node's rotation is laid out. Each table row
 * fills a default material and compares the returned cutoff.
 */
#include <orvane/assets/ImportedModel.h>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using AlphaMode = ImportedMaterial::AlphaMode;

TEST(ImportedAlphaCutoff, FollowsTextureModeAndPngAlpha)
{
    struct Case {
        const char* name;
        int texture;
        AlphaMode mode;
        float cutoff;
        bool pngAlpha;
        float expected;
    };
    // A texture of -1 gives 0 even for Mask and Blend. With a texture, Mask keeps its cutoff
    // within 0.01 to 1, so 3.0 becomes 1.0. Blend ignores the stored 0.9 and gets 0.5.
    const Case cases[] = {
        {"untextured mask", -1, AlphaMode::Mask, 0.7f, true, 0.0f},
        {"untextured blend", -1, AlphaMode::Blend, 0.5f, false, 0.0f},
        {"mask keeps its cutoff", 0, AlphaMode::Mask, 0.7f, false, 0.7f},
        {"mask cutoff 0 is raised", 0, AlphaMode::Mask, 0.0f, false, 0.01f},
        {"mask cutoff above 1 is lowered", 0, AlphaMode::Mask, 3.0f, false, 1.0f},
        {"blend", 2, AlphaMode::Blend, 0.9f, false, 0.5f},
        {"opaque png with alpha", 0, AlphaMode::Opaque, 0.9f, true, 0.5f},
        {"opaque", 0, AlphaMode::Opaque, 0.9f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportedMaterial material;
        material.baseColorTexture = c.texture;
        material.alphaMode = c.mode;
        material.alphaCutoff = c.cutoff;
        material.baseColorHasAlpha = c.pngAlpha;
        EXPECT_FLOAT_EQ(importedAlphaCutoff(material), c.expected);
    }
}

TEST(ImportedNode, StoresRotationsAsXyzwWithIdentityDefault)
{
    // Consumers hand the quaternion to the GPU and to files as x, y, z, w.
    const ImportedNode node;
    EXPECT_EQ(node.rotation[0], 0.0f);
    EXPECT_EQ(node.rotation[3], 1.0f);
    // Comparing addresses rather than values pins the order of the members in memory.
    EXPECT_EQ(&node.rotation.x, &node.rotation[0]);
    EXPECT_EQ(&node.rotation.w, &node.rotation[3]);
}

} // namespace
} // namespace orvane
