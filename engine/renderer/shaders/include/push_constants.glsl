// The push constants of every pass: one block of eight 32-bit words (32 bytes),
// words a pass does not name are 0. A shader declares the block of its pass:
//
//   layout(push_constant) uniform Push { OpaquePush pc; };
//
// Words named ...Image carry a bindless index (PASS_IMAGE in bindless.glsl reads
// the image in both bindless modes); words named ...Sampler carry a sampler index,
// which is always one of the fixed samplers of frame.glsl.

#ifndef ORVANE_PUSH_CONSTANTS_GLSL
#define ORVANE_PUSH_CONSTANTS_GLSL

// Shadow casters: sun cascades (mode 0), local views (1), virtual pages (2).
struct ShadowPush {
    uint firstObject;
    uint viewIndex;
    uint unused2;
    uint mode;
    float pageCenterX;  // virtual pages: the page's centre in light space
    float pageCenterY;
    float pageScale;    // 2 / page size
    uint unused7;
};

// Depth pre-pass.
struct DepthPush {
    uint firstObject;
    uint unused[7];
};

// Opaque geometry.
struct OpaquePush {
    uint firstObject;
    uint sunShadowImage;     // cascade atlas or virtual pool; 0 without
    uint occlusionImage;     // 0 without
    uint flags;              // kOpaque... below
    uint localShadowImage;   // 0 without
    uint pageTableImage;     // virtual page table; 0 without
    uint unused6;
    uint unused7;
};
const uint kOpaqueSunShadows = 1u;
const uint kOpaqueShadowOption = 2u; // softer, wider sun shadow filter
const uint kOpaqueOcclusion = 4u;

// Screen-space ambient occlusion.
struct OcclusionPush {
    uint depthImage;
    uint unused1;
    uint unused2;
    uint unused3;
    float radius;
    float power;
    float bias;
    uint unused7;
};

struct OcclusionBlurPush {
    uint depthImage;
    uint occlusionImage;
    uint linearSampler;
    uint unused[5];
};

// Decals and water, one draw per object.
struct SurfacePush {
    uint object;
    uint depthImage;
    uint linearSampler;
    uint unused[5];
};

// Particles.
struct ParticlePush {
    uint unused0;
    uint unused1;
    uint unused2;
    uint additive;
    uint unused[4];
};

// Sun shafts, their addition and depth of field.
struct PostPush {
    uint colorImage;
    uint depthImage;     // 0 for the shafts' addition
    uint linearSampler;
    uint unused[5];
};

// Bloom.
struct BloomDownPush {
    uint sourceImage;
    uint linearSampler;
    uint unused2;
    uint firstStep;      // 1: the source is the full-resolution scene colour
    uint unused[4];
};

struct BloomUpPush {
    uint sourceImage;
    uint linearSampler;
    uint unused2;
    uint unused3;
    float sourceTexelWidth;
    uint unused[3];
};

// Tone mapping.
struct TonemapPush {
    uint colorImage;
    uint linearSampler;
    uint bloomImage;     // 0 without bloom
    uint flags;          // kTonemap... below
    float exposure;
    float bloomStrength;
    float vignette;
    float bloomWeight;
};
const uint kTonemapEncodeOutput = 1u; // the target does not encode sRGB itself
const uint kTonemapBloom = 2u;
const uint kTonemapAntiAliasing = 4u;

// FXAA.
struct AntiAliasingPush {
    uint ldrImage;
    uint linearSampler;
    uint srgbOutput;     // 1: the output encodes sRGB itself, so the shader decodes its input
    uint unused[5];
};

// Overlay triangles.
struct OverlayPush {
    uint unused0;
    uint unused1;
    uint unused2;
    uint encodeOutput;   // 1: the target does not encode sRGB itself
    uint unused[4];
};

// HUD and sprites.
struct ScreenPush {
    uint atlasImage;
    uint linearSampler;
    uint unused2;
    uint flags;          // kScreen... below
    uint unused[4];
};
const uint kScreenEncodeOutput = 1u;
const uint kScreenColorAtlas = 2u;  // sprites; clear: the HUD font's coverage atlas

#endif
