// One 1280 x 720 frame of a scene of 1,000 objects under one sun, drawn by the
// renderer (its whole pass sequence, captured off-screen), against a bare Vulkan
// program on the same device that draws the same instanced geometry: a depth
// pre-pass with "depth.vert", then one colour pass with one pipeline made from the
// same "mesh.vert" / "mesh.frag" SPIR-V, over the same vertex and index data, the
// same object records and frame constants, timed with timestamps around each pass;
// the colour pass loads a target cleared just before it, untimed, as ours loads the
// sky. Like the renderer, the peer draws only the objects in the camera's view, and
// its material sampler is plain (no object is textured; the renderer reads untextured
// draws through a plain one too). Where the renderer binds its texture classes and
// pass images the peer binds 1 x 1 images, and it shades without shadow or occlusion
// lookups (its push words are 0 and its sun casts no shadow): that part of our work
// it does not do. The figures are our "Opaque" pass time over the peer's colour
// pass time, and our "DepthPrepass" and "Opaque" together over the peer's two
// passes. Our whole frame (sky, shadows, post-processing; GPU and wall, readback
// included) has no like peer: it is printed, with the per-pass breakdown from the
// renderer's profiler, but not compared.
//
// The scene: the four built-in meshes (cube, sphere, plane, cylinder) 250 times each
// in a grid, flat materials of a few colours, one directional light; the renderer's
// instance merging turns it into a few instanced draws per mesh, the peer into one.
//
// Each run renders a few frames on both sides, the order swapped every frame, and each
// timed frame of the peer follows an untimed one of its own, as our "Opaque" follows
// our earlier passes. A run's ratio is the median of its frames over the median of
// the peer's frames; min and median over the runs of the per-run ratios are the last
// lines. The program runs its pairs on all the CPUs it may use, then again in a child
// process held to two of them with lavapipe's thread pool at two threads
// (LP_NUM_THREADS=2): a software device hides extra work behind free cores, two cores
// show it. Argument: the number of runs (default 5). Needs the fallback bindless mode
// (as on lavapipe).

#include <orvane/assets/MeshPrimitive.h>
#include <orvane/assets/Primitives.h>
#include <orvane/core/Paths.h>
#include <orvane/core/Platform.h>
#include <orvane/frame/FrameConstants.h>
#include <orvane/frame/GpuObject.h>
#include <orvane/render/Renderer.h>
#include <orvane/render/RenderContext.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/rhi/Device.h>
#include <orvane/rhi/GpuCapabilities.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/EnvironmentSettings.h>
#include <orvane/scene/SceneComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/matrix.hpp>
#include <vulkan/vulkan.hpp>

#include "RatioSummary.h"

namespace orvane::bench {
namespace {

using Clock = std::chrono::steady_clock;
using render::FrameConstants;
using render::GpuObject;

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;
// meshOf divides this by the four meshes to get 250 objects each, so it must stay a multiple of
// kMeshes.size(). With 1,002 objects the quotient would still be 250, and object 1,001 would index
// mesh 4, past the end of the array.
constexpr std::uint32_t kObjects = 1000;
// The order swaps on (r + f) % 2, so five frames give a run three in one order and two in the
// other, and the next run has it the other way round.
constexpr int kFramesPerRun = 5;
const std::array<MeshPrimitive, 4> kMeshes{MeshPrimitive::Cube, MeshPrimitive::Sphere, MeshPrimitive::Plane,
                                           MeshPrimitive::Cylinder};

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The three channels cycle with periods 5, 3 and 4, so the colours repeat every 60 objects. Object
// 7 gives 0.2 + 0.15 * 2 = 0.5 red, 0.3 + 0.1 * 1 = 0.4 green and 0.6 - 0.1 * 3 = 0.3 blue. The
// scene and the peer's object records both take their colours from here.
glm::vec3 colorOf(std::uint32_t i)
{
    return glm::vec3(0.2f + 0.15f * float(i % 5), 0.3f + 0.1f * float(i % 3), 0.6f - 0.1f * float(i % 4));
}

// Object i: mesh i / 250 (so equal meshes follow each other), placed in a 40 x 25 grid.
glm::mat4 worldOf(std::uint32_t i)
{
    // Columns are centred on x = 0 and run from -29.25 to 29.25. Object 85 is column 5 of row 2,
    // so x = (5 - 19.5) * 1.5 = -21.75 and z = -4 - 2 * 1.5 = -7.
    const float x = (float(i % 40) - 19.5f) * 1.5f;
    const float z = -4.0f - float(i / 40) * 1.5f;
    return glm::translate(glm::mat4(1.0f), glm::vec3(x, 0.5f, z));
}

MeshPrimitive meshOf(std::uint32_t i)
{
    // Integer division makes the blocks: objects 0 to 249 give entry 0, 250 gives entry 1 and 999
    // gives entry 3. Blocks do not end with a grid row, since 250 is six rows of 40 and ten more.
    return kMeshes[i / (kObjects / kMeshes.size())];
}

// Read by buildScene for the sun entity and by BarePeer::makeBuffers for its frame constants, so
// both sides are lit from the same direction.
const glm::vec3 kSunRotation{-50.0f, 20.0f, 0.0f};

// Both sides take their view from here: ourFrame on each capture, the peer once in makeBuffers,
// where it culls its objects and fills its constants. The camera therefore has to stay fixed; if
// it moved between frames, the peer would go on drawing the first view.
CameraView benchCamera()
{
    // lookAt yields a world-to-view matrix, while makeCameraView is given the camera's own
    // placement in the world, hence the inverse.
    const glm::mat4 world = glm::inverse(
        glm::lookAt(glm::vec3(0.0f, 6.0f, 6.0f), glm::vec3(0.0f, 0.0f, -14.0f), glm::vec3(0.0f, 1.0f, 0.0f)));
    return makeCameraView(world, 60.0f, 0.1f, float(kWidth) / float(kHeight));
}

// Whether a world-space box touches the view volume of `viewProjection` (its six
// clip planes), as a renderer culls.
bool inView(const glm::mat4& viewProjection, const glm::vec3& centre, const glm::vec3& halfExtents)
{
    // glm stores columns, so after the transpose rows[i] is row i of the matrix and a clip
    // coordinate is the dot product of its row with the point. The planes then state -w <= x <= w,
    // -w <= y <= w and 0 <= z <= w, the last being Vulkan's depth range.
    const glm::mat4 rows = glm::transpose(viewProjection);
    const std::array<glm::vec4, 6> planes{rows[3] + rows[0], rows[3] - rows[0], rows[3] + rows[1],
                                          rows[3] - rows[1], rows[2],           rows[3] - rows[2]};
    for (const glm::vec4& plane : planes) {
        const glm::vec3 normal(plane);
        // The box is rejected when even its corner farthest along the normal lies behind the
        // plane. With normal (1, 0, 0), w = 5 and half extent 0.5, a centre at x = -5.4 gives -0.4
        // and stays, while x = -5.6 gives -0.6 and goes. The normal needs no unit length because
        // both sides scale with it. The test is conservative: a box near a corner of the volume
        // can pass all six planes without touching it.
        if (glm::dot(normal, centre) + plane.w < -glm::dot(glm::abs(normal), halfExtents)) {
            return false;
        }
    }
    return true;
}

// Fills the scene from meshOf, colorOf and worldOf, the functions that makeBuffers also reads for
// the peer. A change to an object made here by hand, outside those functions, has to be repeated
// there or the two sides draw different things.
void buildScene(Scene& scene)
{
    for (std::uint32_t i = 0; i < kObjects; ++i) {
        const Entity entity = scene.createEntity("Object");
        MeshRendererComponent& mesh = scene.registry().emplace<MeshRendererComponent>(entity);
        mesh.mesh = meshOf(i);
        mesh.baseColor = colorOf(i);
        // Must equal the 0.6 written to emissiveRoughness in makeBuffers.
        mesh.roughness = 0.6f;
        // Column 3 of the matrix is its translation, which is the whole transform here because
        // worldOf neither rotates nor scales.
        scene.registry().get<TransformComponent>(entity).position = glm::vec3(worldOf(i)[3]);
    }
    const Entity sun = scene.createEntity("Sun");
    // The light keeps its default colour and intensity; makeBuffers reads the same defaults from a
    // LightComponent of its own.
    scene.registry().emplace<LightComponent>(sun);
    scene.registry().get<TransformComponent>(sun).rotation = kSunRotation;
    // Positions and the sun's rotation were written straight into the components, so the world
    // transforms are brought up to date once, at the end. The frames that follow take the scene as
    // const and move nothing.
    scene.updateWorldTransforms();
}

// ---- The bare Vulkan peer ------------------------------------------------------

std::uint32_t memoryType(vk::PhysicalDevice physical, std::uint32_t bits, vk::MemoryPropertyFlags required)
{
    const vk::PhysicalDeviceMemoryProperties memory = physical.getMemoryProperties();
    for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
        // Bit i of the mask says whether memory type i may back the resource: a mask of 0b0110
        // rules out type 0 and leaves 1 and 2 to be tried. The type must hold the required flags
        // but may have others too, and the lowest index that fits wins.
        if ((bits & (1u << i)) != 0 && (memory.memoryTypes[i].propertyFlags & required) == required) {
            return i;
        }
    }
    throw std::runtime_error("no suitable memory type");
}

std::vector<std::uint32_t> readSpirv(const std::string& name)
{
    // The "fallback" folder goes with the bindless mode that run() insists on before it builds the
    // peer; the descriptor sets in makeDescriptors are laid out for these shaders.
    const std::filesystem::path path = paths::shaderDir() / "fallback" / (name + ".spv");
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        throw std::runtime_error("shader not found: " + path.string());
    }
    // The file was opened at its end, so tellg is its size in bytes; 1,028 bytes make 257 words.
    // Reading into 32-bit words also gives the alignment that shader module creation asks for.
    std::vector<std::uint32_t> words(static_cast<std::size_t>(file.tellg()) / 4);
    file.seekg(0);
    file.read(reinterpret_cast<char*>(words.data()), static_cast<std::streamsize>(words.size() * 4));
    return words;
}

// Everything is built once in the constructor, including the culled list of objects, and frame()
// then records the same work anew each time. There is one command buffer, one fence and one query
// pool, which is enough because each submission is waited for before the next is recorded. The
// device is borrowed and has to outlive the peer; the other Vulkan objects are owned here.
class BarePeer {
public:
    explicit BarePeer(rhi::Device& device)
        : rhiDevice_(device),
          device_(device.handle()),
          physical_(device.physical()),
          timestampPeriod_(device.caps().timestampPeriod)
    {
        // frame() resets the command buffer on its own, not through the pool, and that is allowed
        // only with eResetCommandBuffer.
        pool_ =
            device_.createCommandPool({vk::CommandPoolCreateFlagBits::eResetCommandBuffer, device.graphicsFamily()});
        commands_ = device_.allocateCommandBuffers({pool_, vk::CommandBufferLevel::ePrimary, 1}).front();
        fence_ = device_.createFence({});
        // Queries 0 and 1 enclose the depth pass, 2 and 3 the colour pass. The count of four
        // appears again in the reset and in the read-back in frame().
        queries_ = device_.createQueryPool({{}, vk::QueryType::eTimestamp, 4});
        // The order matters. makeImages submits work and so needs the command buffer and fence
        // made above; makeDescriptors writes the buffers and image views of the two calls before
        // it; makePipelines needs the set layouts that makeDescriptors creates.
        makeBuffers();
        makeImages();
        makeDescriptors();
        makePipelines();
    }

    ~BarePeer()
    {
        // Nothing may be destroyed while the GPU uses it. After the wait, views go before their
        // images, and buffers and images before the memory bound to them. The descriptor sets and
        // the command buffer have no calls of their own, since they go with their pools.
        device_.waitIdle();
        for (const vk::Pipeline pipeline : {depthPipeline_, colorPipeline_}) {
            device_.destroyPipeline(pipeline);
        }
        device_.destroyPipelineLayout(pipelineLayout_);
        device_.destroyDescriptorPool(descriptorPool_);
        for (const vk::DescriptorSetLayout layout : setLayouts_) {
            device_.destroyDescriptorSetLayout(layout);
        }
        for (const vk::Sampler sampler : samplers_) {
            device_.destroySampler(sampler);
        }
        for (const vk::ImageView view : views_) {
            device_.destroyImageView(view);
        }
        for (const vk::Image image : images_) {
            device_.destroyImage(image);
        }
        for (const vk::Buffer buffer : buffers_) {
            device_.destroyBuffer(buffer);
        }
        for (const vk::DeviceMemory memory : memories_) {
            device_.freeMemory(memory);
        }
        device_.destroyQueryPool(queries_);
        device_.destroyFence(fence_);
        device_.destroyCommandPool(pool_);
    }

    // GPU times from the timestamps: depthMs is query 1 minus query 0, colorMs query 3 minus query
    // 2. The background clear falls between queries 1 and 2 and is in neither.
    struct Times {
        double depthMs = 0.0;
        double colorMs = 0.0;
    };

    // Fixed at construction by the culling in makeBuffers. run() prints it beside the renderer's
    // own visible count, so a difference between the two culls shows in the output.
    std::uint32_t objectsDrawn() const { return objectsDrawn_; }

    // Records, submits and waits for one frame; returns the GPU times of its two passes.
    Times frame()
    {
        // A command buffer may be reset only when it is no longer pending. That holds because both
        // users, makeImages and this method, wait for the fence after they submit.
        commands_.reset();
        commands_.begin(vk::CommandBufferBeginInfo(vk::CommandBufferUsageFlagBits::eOneTimeSubmit));
        // A timestamp query has to be reset before it is written again, and the reset has to stand
        // outside rendering.
        commands_.resetQueryPool(queries_, 0, 4);
        toAttachment(commands_);

        const vk::Viewport viewport(0.0f, 0.0f, float(kWidth), float(kHeight), 0.0f, 1.0f);
        const vk::Rect2D area({0, 0}, {kWidth, kHeight});
        const std::array<vk::DescriptorSet, 3> sets{frameSet_, classSet_, passSet_};
        // Eight words make the 32 bytes of the pipeline layout's push range. drawMeshes takes the
        // array by value and sets word 0 in its copy, so the second pass starts from zeros too.
        const std::array<std::uint32_t, 8> push{};

        // With eAllCommands the stamp is written once the commands before it have completed, so
        // the difference of two stamps covers the pass between them and not work still running
        // from earlier.
        commands_.writeTimestamp2(vk::PipelineStageFlagBits2::eAllCommands, queries_, 0);
        vk::RenderingAttachmentInfo depthWrite(depthView_, vk::ImageLayout::eDepthAttachmentOptimal);
        depthWrite.loadOp = vk::AttachmentLoadOp::eClear;
        depthWrite.storeOp = vk::AttachmentStoreOp::eStore;
        // Depth is reversed here: the depth pipeline keeps the greater value, so the clear must be
        // 0, the farthest. A clear to 1 would reject the geometry.
        depthWrite.clearValue.depthStencil = vk::ClearDepthStencilValue(0.0f, 0);
        commands_.beginRendering(vk::RenderingInfo({}, area, 1, 0, 0, nullptr, &depthWrite));
        commands_.bindPipeline(vk::PipelineBindPoint::eGraphics, depthPipeline_);
        commands_.setViewport(0, viewport);
        commands_.setScissor(0, area);
        commands_.bindDescriptorSets(vk::PipelineBindPoint::eGraphics, pipelineLayout_, 0, sets, {});
        drawMeshes(push);
        commands_.endRendering();
        commands_.writeTimestamp2(vk::PipelineStageFlagBits2::eAllCommands, queries_, 1);

        // Depth from written to tested.
        const vk::ImageMemoryBarrier2 depthRead(
            vk::PipelineStageFlagBits2::eLateFragmentTests, vk::AccessFlagBits2::eDepthStencilAttachmentWrite,
            vk::PipelineStageFlagBits2::eEarlyFragmentTests | vk::PipelineStageFlagBits2::eLateFragmentTests,
            vk::AccessFlagBits2::eDepthStencilAttachmentRead, vk::ImageLayout::eDepthAttachmentOptimal,
            vk::ImageLayout::eDepthReadOnlyOptimal, VK_QUEUE_FAMILY_IGNORED, VK_QUEUE_FAMILY_IGNORED, depthImage_,
            {vk::ImageAspectFlagBits::eDepth, 0, 1, 0, 1});
        // The background, untimed, as our "Sky" pass lays it before "Opaque": the colour
        // pass then loads a target written just before it, as ours does.
        vk::RenderingAttachmentInfo background(colorView_, vk::ImageLayout::eColorAttachmentOptimal);
        background.loadOp = vk::AttachmentLoadOp::eClear;
        background.storeOp = vk::AttachmentStoreOp::eStore;
        background.clearValue.color = vk::ClearColorValue(std::array<float, 4>{0.4f, 0.5f, 0.7f, 1.0f});
        // No draw is needed: the clear load operation fills the target when rendering begins, and
        // the store keeps it for the colour pass.
        commands_.beginRendering(vk::RenderingInfo({}, area, 1, 0, background, nullptr));
        commands_.endRendering();
        // The layout stays the same, so this is purely a memory dependency. The read access covers
        // the colour pass loading the background, the write access its draws over it.
        const vk::ImageMemoryBarrier2 colorDrawn(
            vk::PipelineStageFlagBits2::eColorAttachmentOutput, vk::AccessFlagBits2::eColorAttachmentWrite,
            vk::PipelineStageFlagBits2::eColorAttachmentOutput,
            vk::AccessFlagBits2::eColorAttachmentRead | vk::AccessFlagBits2::eColorAttachmentWrite,
            vk::ImageLayout::eColorAttachmentOptimal, vk::ImageLayout::eColorAttachmentOptimal, VK_QUEUE_FAMILY_IGNORED,
            VK_QUEUE_FAMILY_IGNORED, colorImage_, {vk::ImageAspectFlagBits::eColor, 0, 1, 0, 1});
        const std::array<vk::ImageMemoryBarrier2, 2> beforeColor{depthRead, colorDrawn};
        commands_.pipelineBarrier2(vk::DependencyInfo({}, {}, {}, beforeColor));

        // Written after the clear and both barriers, so that neither counts towards the colour
        // time.
        commands_.writeTimestamp2(vk::PipelineStageFlagBits2::eAllCommands, queries_, 2);
        vk::RenderingAttachmentInfo color(colorView_, vk::ImageLayout::eColorAttachmentOptimal);
        color.loadOp = vk::AttachmentLoadOp::eLoad;
        color.storeOp = vk::AttachmentStoreOp::eStore;
        vk::RenderingAttachmentInfo depthTest(depthView_, vk::ImageLayout::eDepthReadOnlyOptimal);
        depthTest.loadOp = vk::AttachmentLoadOp::eLoad;
        // The pass tests depth without writing it, and the next frame discards the contents in
        // toAttachment, so there is nothing to store.
        depthTest.storeOp = vk::AttachmentStoreOp::eNone;
        commands_.beginRendering(vk::RenderingInfo({}, area, 1, 0, color, &depthTest));
        commands_.bindPipeline(vk::PipelineBindPoint::eGraphics, colorPipeline_);
        commands_.setViewport(0, viewport);
        commands_.setScissor(0, area);
        commands_.bindDescriptorSets(vk::PipelineBindPoint::eGraphics, pipelineLayout_, 0, sets, {});
        drawMeshes(push);
        commands_.endRendering();
        commands_.writeTimestamp2(vk::PipelineStageFlagBits2::eAllCommands, queries_, 3);
        commands_.end();

        const vk::CommandBufferSubmitInfo submitted(commands_);
        const vk::SubmitInfo2 submit({}, {}, submitted, {});
        // The device wrapper takes the C structure, to which the C++ one can be cast because
        // vulkan.hpp gives both the same layout.
        rhiDevice_.submit(static_cast<const VkSubmitInfo2&>(submit), fence_);
        if (device_.waitForFences(fence_, VK_TRUE, std::numeric_limits<std::uint64_t>::max()) != vk::Result::eSuccess) {
            throw std::runtime_error("the peer's frame did not finish");
        }
        // A fence has to be unsignalled when it is handed to a submission, so it is reset here,
        // after the wait, for the next frame.
        device_.resetFences(fence_);
        std::array<std::uint64_t, 4> ticks{};
        if (device_.getQueryPoolResults(queries_, 0, 4, sizeof(ticks), ticks.data(), sizeof(std::uint64_t),
                                        vk::QueryResultFlagBits::e64 | vk::QueryResultFlagBits::eWait) !=
            vk::Result::eSuccess) {
            throw std::runtime_error("the peer's timestamps are missing");
        }
        // The period is in nanoseconds per tick. With a period of 1, a difference of 2,500,000
        // ticks becomes 2.5 ms. The ticks are subtracted as integers first, since a large 64-bit
        // stamp would lose low digits as a double.
        const double msPerTick = double(timestampPeriod_) * 1e-6;
        return {double(ticks[1] - ticks[0]) * msPerTick, double(ticks[3] - ticks[2]) * msPerTick};
    }

private:
    // One instanced draw. Its instances are the records firstObject to firstObject + objects - 1
    // of the shared object buffer, and objects may be 0 when the camera sees none of them.
    struct Mesh {
        vk::Buffer vertices;
        vk::Buffer indices;
        std::uint32_t indexCount = 0;
        std::uint32_t firstObject = 0;
        std::uint32_t objects = 0;
    };

    // Makes a buffer with memory of its own, fills it and enters both in the lists the destructor
    // empties, so callers keep plain handles and free nothing. The memory is host-coherent, so the
    // writes need no flush before the GPU reads them.
    vk::Buffer buffer(const void* data, std::size_t size, vk::BufferUsageFlags usage)
    {
        // Vulkan forbids buffers of size 0, which an object list with nothing in view would ask
        // for; the floor is 16 bytes.
        const vk::Buffer made = device_.createBuffer({{}, std::max<std::size_t>(size, 16), usage});
        const vk::MemoryRequirements needs = device_.getBufferMemoryRequirements(made);
        const vk::DeviceMemory memory =
            device_.allocateMemory({needs.size, memoryType(physical_, needs.memoryTypeBits,
                                                           vk::MemoryPropertyFlagBits::eHostVisible |
                                                               vk::MemoryPropertyFlagBits::eHostCoherent)});
        device_.bindBufferMemory(made, memory, 0);
        void* mapped = device_.mapMemory(memory, 0, VK_WHOLE_SIZE);
        // Clears the whole allocation, which may exceed the requested size, so bytes beyond the
        // data read as zero. The grid buffer relies on this: it passes no data and gets zeros.
        std::memset(mapped, 0, needs.size);
        if (data != nullptr) {
            std::memcpy(mapped, data, size);
        }
        device_.unmapMemory(memory);
        buffers_.push_back(made);
        memories_.push_back(memory);
        return made;
    }

    // Makes an image of one mip level and one layer, with its view, and enters both and their
    // memory in the destructor's lists. The image starts in the undefined layout, so a barrier has
    // to move it before use: makeImages does so for the sampled images, toAttachment for the
    // targets.
    std::pair<vk::Image, vk::ImageView> image(vk::Format format, std::uint32_t width, std::uint32_t height,
                                              vk::ImageViewType viewType, vk::ImageUsageFlags usage,
                                              vk::ImageAspectFlags aspect)
    {
        const vk::Image made = device_.createImage({{},
                                                    vk::ImageType::e2D,
                                                    format,
                                                    {width, height, 1},
                                                    1,
                                                    1,
                                                    vk::SampleCountFlagBits::e1,
                                                    vk::ImageTiling::eOptimal,
                                                    usage});
        const vk::MemoryRequirements needs = device_.getImageMemoryRequirements(made);
        const vk::DeviceMemory memory = device_.allocateMemory(
            {needs.size, memoryType(physical_, needs.memoryTypeBits, vk::MemoryPropertyFlagBits::eDeviceLocal)});
        device_.bindImageMemory(made, memory, 0);
        const vk::ImageView view = device_.createImageView({{}, made, viewType, format, {}, {aspect, 0, 1, 0, 1}});
        images_.push_back(made);
        memories_.push_back(memory);
        views_.push_back(view);
        return {made, view};
    }

    // The same data the renderer uploads: the meshes, one object record per object
    // in view in mesh order, the frame constants of the camera and the sun, and one
    // empty joint, light and grid record.
    void makeBuffers()
    {
        // Mesh by mesh, the objects in view, as the renderer draws them.
        const CameraView camera = benchCamera();
        const glm::mat4 viewProjection = camera.projection * camera.view;
        std::vector<GpuObject> objects;
        for (std::size_t m = 0; m < kMeshes.size(); ++m) {
            const MeshData data = makePrimitive(kMeshes[m]);
            Mesh mesh;
            mesh.vertices = buffer(data.vertices.data(), data.vertices.size() * sizeof(Vertex),
                                   vk::BufferUsageFlagBits::eVertexBuffer);
            mesh.indices = buffer(data.indices.data(), data.indices.size() * sizeof(std::uint32_t),
                                  vk::BufferUsageFlagBits::eIndexBuffer);
            mesh.indexCount = static_cast<std::uint32_t>(data.indices.size());
            // Objects are appended mesh by mesh, so the current length is where this mesh's block
            // starts, and the count after the inner loop is the new length minus this. If 200
            // cubes were in view, the spheres would start at record 200.
            mesh.firstObject = static_cast<std::uint32_t>(objects.size());
            const glm::vec3 centre = (data.bounds.min + data.bounds.max) * 0.5f;
            const glm::vec3 extents = (data.bounds.max - data.bounds.min) * 0.5f;
            for (std::uint32_t i = 0; i < kObjects; ++i) {
                const glm::mat4 world = worldOf(i);
                const glm::mat3 axes(world);
                // Taking the absolute value of each axis gives the half size of the world-aligned
                // box around a rotated or scaled one. For the pure translations of worldOf the
                // axes are the identity and the extents come out unchanged.
                const glm::vec3 halfExtents =
                    glm::mat3(glm::abs(axes[0]), glm::abs(axes[1]), glm::abs(axes[2])) * extents;
                // The inner loop walks over all 1,000 objects for each mesh and keeps those of
                // this mesh that are in view, which is what makes each mesh's records contiguous.
                if (meshOf(i) != kMeshes[m] ||
                    !inView(viewProjection, glm::vec3(world * glm::vec4(centre, 1.0f)), halfExtents)) {
                    continue;
                }
                GpuObject& object = objects.emplace_back();
                object.world = world;
                // The inverse transpose keeps normals perpendicular to their surfaces under uneven
                // scale; for these translations it is the identity.
                object.normalMatrix = glm::mat4(glm::inverseTranspose(axes));
                object.baseColorMetallic = glm::vec4(colorOf(i), 0.0f);
                object.emissiveRoughness = glm::vec4(0.0f, 0.0f, 0.0f, 0.6f);
            }
            mesh.objects = static_cast<std::uint32_t>(objects.size()) - mesh.firstObject;
            meshes_.push_back(mesh);
        }
        objectsDrawn_ = static_cast<std::uint32_t>(objects.size());

        FrameConstants constants;
        constants.view = camera.view;
        constants.projection = camera.projection;
        constants.viewProjection = viewProjection;
        constants.inverseViewProjection = glm::inverse(constants.viewProjection);
        constants.cameraTime = glm::vec4(camera.position, 0.0f);
        // Size in pixels, then the size of one pixel: 1 / 1280 = 0.00078125 and 1 / 720, about
        // 0.00139.
        constants.screen = glm::vec4(kWidth, kHeight, 1.0f / float(kWidth), 1.0f / float(kHeight));
        // Default settings, as buildScene gives the scene no environment of its own.
        const EnvironmentSettings environment;
        constants.zenithAmbient = glm::vec4(environment.skyZenithColor, environment.ambientIntensity);
        constants.horizonExposure = glm::vec4(environment.skyHorizonColor, environment.exposure);
        constants.ground = glm::vec4(environment.groundColor, 0.0f);
        constants.fog = glm::vec4(std::max(0.0f, environment.fogDensity),
                                  std::max(0.0001f, environment.fogHeightFalloff), 0.97f, 0.0f);
        TransformComponent sunTransform;
        sunTransform.rotation = kSunRotation;
        // The light shines along its local -Z axis. The zero in the fourth component makes this a
        // direction, so a translation in the matrix has no effect.
        const glm::vec3 direction = glm::normalize(glm::vec3(sunTransform.localMatrix() * glm::vec4(0, 0, -1, 0)));
        const LightComponent sun;
        // Negated, so it points towards the sun, whereas directionalLights below keeps the
        // direction in which the light travels. An unrotated light travels along (0, 0, -1) and
        // has (0, 0, 1) here.
        constants.sunDirection = glm::vec4(-direction, 1.0f);
        // Colour times intensity in one vector here; the light record below carries the two apart.
        constants.sunColor = glm::vec4(sun.color * sun.intensity, 1.0f);
        constants.lightCounts = glm::uvec4(1u, 0xFFFFFFFFu, render::RenderContext::kMaterialSampler, 0u);
        constants.directionalLights[0].colorIntensity = glm::vec4(sun.color, sun.intensity);
        constants.directionalLights[0].directionType = glm::vec4(direction, 0.0f);

        using U = vk::BufferUsageFlagBits;
        constantBuffer_ = buffer(&constants, sizeof(constants), U::eUniformBuffer);
        objectBuffer_ = buffer(objects.data(), objects.size() * sizeof(GpuObject), U::eStorageBuffer);
        const glm::mat4 identity(1.0f);
        jointBuffer_ = buffer(&identity, sizeof(identity), U::eStorageBuffer);
        const render::GpuLight noLight;
        lightBuffer_ = buffer(&noLight, sizeof(noLight), U::eStorageBuffer);
        // Four bytes are asked for, and buffer() makes them 16 zero bytes.
        gridBuffer_ = buffer(nullptr, 4, U::eStorageBuffer);
    }

    // The targets, the three texture classes of the fallback table (one layer each)
    // and the pass-image placeholder, moved into the layouts they are used in.
    void makeImages()
    {
        using U = vk::ImageUsageFlagBits;
        // These formats must agree with those makePipelines gives the pipelines, 16-bit float
        // colour and 32-bit float depth; dynamic rendering has no render pass object to tie them
        // together.
        std::tie(colorImage_, colorView_) =
            image(vk::Format::eR16G16B16A16Sfloat, kWidth, kHeight, vk::ImageViewType::e2D,
                  U::eColorAttachment | U::eSampled, vk::ImageAspectFlagBits::eColor);
        std::tie(depthImage_, depthView_) =
            image(vk::Format::eD32Sfloat, kWidth, kHeight, vk::ImageViewType::e2D,
                  U::eDepthStencilAttachment | U::eSampled, vk::ImageAspectFlagBits::eDepth);
        // The order is the index in the shader's array of classes, because makeDescriptors copies
        // classImages_ in sequence into the binding.
        for (const vk::Format format :
             {vk::Format::eR8G8B8A8Srgb, vk::Format::eR8G8B8A8Unorm, vk::Format::eR16G16B16A16Sfloat}) {
            // The shaders read each class as an array of layers.
            classImages_.push_back(
                image(format, 1, 1, vk::ImageViewType::e2DArray, U::eSampled, vk::ImageAspectFlagBits::eColor));
        }
        placeholder_ = image(vk::Format::eR8G8B8A8Unorm, 1, 1, vk::ImageViewType::e2D, U::eSampled,
                             vk::ImageAspectFlagBits::eColor);

        // Only the sampled images are moved here, once, since they keep their layout for good. The
        // two targets change layout within each frame and are left to toAttachment.
        commands_.begin(vk::CommandBufferBeginInfo(vk::CommandBufferUsageFlagBits::eOneTimeSubmit));
        std::vector<vk::ImageMemoryBarrier2> barriers;
        for (const auto& [sampled, view] : classImages_) {
            barriers.emplace_back(vk::PipelineStageFlagBits2::eNone, vk::AccessFlagBits2::eNone,
                                  vk::PipelineStageFlagBits2::eFragmentShader, vk::AccessFlagBits2::eShaderSampledRead,
                                  vk::ImageLayout::eUndefined, vk::ImageLayout::eShaderReadOnlyOptimal,
                                  VK_QUEUE_FAMILY_IGNORED, VK_QUEUE_FAMILY_IGNORED, sampled,
                                  vk::ImageSubresourceRange(vk::ImageAspectFlagBits::eColor, 0, 1, 0, 1));
        }
        barriers.emplace_back(vk::PipelineStageFlagBits2::eNone, vk::AccessFlagBits2::eNone,
                              vk::PipelineStageFlagBits2::eFragmentShader, vk::AccessFlagBits2::eShaderSampledRead,
                              vk::ImageLayout::eUndefined, vk::ImageLayout::eShaderReadOnlyOptimal,
                              VK_QUEUE_FAMILY_IGNORED, VK_QUEUE_FAMILY_IGNORED, placeholder_.first,
                              vk::ImageSubresourceRange(vk::ImageAspectFlagBits::eColor, 0, 1, 0, 1));
        commands_.pipelineBarrier2(vk::DependencyInfo({}, {}, {}, barriers));
        commands_.end();
        const vk::CommandBufferSubmitInfo submitted(commands_);
        rhiDevice_.submit(static_cast<const VkSubmitInfo2&>(vk::SubmitInfo2({}, {}, submitted, {})), fence_);
        (void)device_.waitForFences(fence_, VK_TRUE, std::numeric_limits<std::uint64_t>::max());
        device_.resetFences(fence_);
    }

    // The colour and depth targets from whatever they held into the attachment layouts.
    void toAttachment(vk::CommandBuffer commands)
    {
        // The undefined old layout lets the driver drop the contents, which does no harm because
        // both targets are cleared before they are read. It also fits any state: the depth image
        // is new on the first frame and in the read-only layout after each later one. The source
        // scope makes the barrier wait for earlier writes.
        const std::array<vk::ImageMemoryBarrier2, 2> barriers{
            vk::ImageMemoryBarrier2(
                vk::PipelineStageFlagBits2::eAllCommands, vk::AccessFlagBits2::eMemoryWrite,
                vk::PipelineStageFlagBits2::eColorAttachmentOutput, vk::AccessFlagBits2::eColorAttachmentWrite,
                vk::ImageLayout::eUndefined, vk::ImageLayout::eColorAttachmentOptimal, VK_QUEUE_FAMILY_IGNORED,
                VK_QUEUE_FAMILY_IGNORED, colorImage_, {vk::ImageAspectFlagBits::eColor, 0, 1, 0, 1}),
            vk::ImageMemoryBarrier2(
                vk::PipelineStageFlagBits2::eAllCommands, vk::AccessFlagBits2::eMemoryWrite,
                vk::PipelineStageFlagBits2::eEarlyFragmentTests | vk::PipelineStageFlagBits2::eLateFragmentTests,
                vk::AccessFlagBits2::eDepthStencilAttachmentWrite | vk::AccessFlagBits2::eDepthStencilAttachmentRead,
                vk::ImageLayout::eUndefined, vk::ImageLayout::eDepthAttachmentOptimal, VK_QUEUE_FAMILY_IGNORED,
                VK_QUEUE_FAMILY_IGNORED, depthImage_, {vk::ImageAspectFlagBits::eDepth, 0, 1, 0, 1}),
        };
        commands.pipelineBarrier2(vk::DependencyInfo({}, {}, {}, barriers));
    }

    void makeDescriptors()
    {
        using T = vk::DescriptorType;
        // The stages are the same for each binding, so the vertex-only depth pipeline and the
        // colour pipeline can share one pipeline layout and one set of descriptor sets.
        const vk::ShaderStageFlags stages = vk::ShaderStageFlagBits::eAllGraphics;
        const std::array<vk::DescriptorSetLayoutBinding, 6> frame{{
            {0, T::eUniformBuffer, 1, stages},
            {1, T::eStorageBuffer, 1, stages},
            {2, T::eStorageBuffer, 1, stages},
            {3, T::eStorageBuffer, 1, stages},
            {4, T::eStorageBuffer, 1, stages},
            {5, T::eSampler, 4, stages},
        }};
        // The class images sit at binding 1 of their set, and the write to classSet_ below uses
        // the same number.
        const vk::DescriptorSetLayoutBinding classes(1, T::eSampledImage, 3, stages);
        const vk::DescriptorSetLayoutBinding passImages(0, T::eSampledImage, 10, stages);
        setLayouts_ = {device_.createDescriptorSetLayout({{}, frame}), device_.createDescriptorSetLayout({{}, classes}),
                       device_.createDescriptorSetLayout({{}, passImages})};
        // Thirteen sampled images are the 3 classes plus the 10 pass images; four storage buffers
        // are bindings 1 to 4 of the first set. Another binding needs room here as well, or the
        // allocation can fail.
        const std::array<vk::DescriptorPoolSize, 4> sizes{
            {{T::eUniformBuffer, 1}, {T::eStorageBuffer, 4}, {T::eSampler, 4}, {T::eSampledImage, 13}}};
        descriptorPool_ = device_.createDescriptorPool({{}, 3, sizes});
        // Sets come back in the order of the layouts. That order also gives their set numbers, 0
        // frame, 1 classes and 2 pass images, in the pipeline layout and in frame().
        const std::vector<vk::DescriptorSet> sets = device_.allocateDescriptorSets({descriptorPool_, setLayouts_});
        frameSet_ = sets[0];
        classSet_ = sets[1];
        passSet_ = sets[2];

        vk::SamplerCreateInfo linear({}, vk::Filter::eLinear, vk::Filter::eLinear, vk::SamplerMipmapMode::eLinear,
                                     vk::SamplerAddressMode::eClampToEdge, vk::SamplerAddressMode::eClampToEdge,
                                     vk::SamplerAddressMode::eClampToEdge);
        linear.maxLod = VK_LOD_CLAMP_NONE;
        vk::SamplerCreateInfo compare = linear;
        compare.compareEnable = VK_TRUE;
        compare.compareOp = vk::CompareOp::eLessOrEqual;
        compare.addressModeU = compare.addressModeV = compare.addressModeW = vk::SamplerAddressMode::eClampToBorder;
        // Plain, as the renderer's for draws that read no material texture.
        vk::SamplerCreateInfo material = linear;
        material.addressModeU = material.addressModeV = material.addressModeW = vk::SamplerAddressMode::eRepeat;
        // The position in this array is the sampler's index in binding 5, so the order matters.
        // Slots 0 and 3 have the same settings.
        samplers_ = {device_.createSampler(linear), device_.createSampler(compare), device_.createSampler(material),
                     device_.createSampler(linear)};

        // The index here is the binding number in the frame set; the loop below depends on that
        // for slots 1 to 4.
        const std::array<vk::DescriptorBufferInfo, 5> buffers{{{constantBuffer_, 0, VK_WHOLE_SIZE},
                                                               {objectBuffer_, 0, VK_WHOLE_SIZE},
                                                               {jointBuffer_, 0, VK_WHOLE_SIZE},
                                                               {lightBuffer_, 0, VK_WHOLE_SIZE},
                                                               {gridBuffer_, 0, VK_WHOLE_SIZE}}};
        std::array<vk::DescriptorImageInfo, 4> samplerInfos;
        for (std::size_t i = 0; i < 4; ++i) {
            samplerInfos[i].sampler = samplers_[i];
        }
        std::array<vk::DescriptorImageInfo, 3> classInfos;
        for (std::size_t i = 0; i < 3; ++i) {
            classInfos[i] = {{}, classImages_[i].second, vk::ImageLayout::eShaderReadOnlyOptimal};
        }
        std::array<vk::DescriptorImageInfo, 10> passInfos;
        // The one placeholder fills each of the ten slots, so the binding holds a valid image
        // wherever a shader reads it.
        passInfos.fill({{}, placeholder_.second, vk::ImageLayout::eShaderReadOnlyOptimal});
        // The writes hold pointers into the info arrays above, so those arrays have to live until
        // updateDescriptorSets has run.
        std::vector<vk::WriteDescriptorSet> writes;
        writes.emplace_back(frameSet_, 0, 0, T::eUniformBuffer, nullptr, buffers[0]);
        for (std::uint32_t slot = 1; slot <= 4; ++slot) {
            writes.emplace_back(frameSet_, slot, 0, T::eStorageBuffer, nullptr, buffers[slot]);
        }
        writes.emplace_back(frameSet_, 5, 0, T::eSampler, samplerInfos);
        writes.emplace_back(classSet_, 1, 0, T::eSampledImage, classInfos);
        writes.emplace_back(passSet_, 0, 0, T::eSampledImage, passInfos);
        device_.updateDescriptorSets(writes, {});
    }

    void makePipelines()
    {
        // 32 bytes are the eight 32-bit words that drawMeshes pushes; the stage flags there must
        // match these.
        const vk::PushConstantRange push(vk::ShaderStageFlagBits::eAllGraphics, 0, 32);
        pipelineLayout_ = device_.createPipelineLayout({{}, setLayouts_, push});

        const auto module = [&](const std::string& name) {
            const std::vector<std::uint32_t> words = readSpirv(name);
            return device_.createShaderModule({{}, words.size() * 4, words.data()});
        };
        const vk::ShaderModule depthVertex = module("depth.vert");
        const vk::ShaderModule meshVertex = module("mesh.vert");
        const vk::ShaderModule meshFragment = module("mesh.frag");

        const vk::VertexInputBindingDescription binding(0, sizeof(Vertex), vk::VertexInputRate::eVertex);
        // The offsets have to match the layout of Vertex: three floats end at 12, three more at
        // 24, and two more at 32, where the last four begin.
        const std::array<vk::VertexInputAttributeDescription, 4> attributes{{
            {0, 0, vk::Format::eR32G32B32Sfloat, 0},
            {1, 0, vk::Format::eR32G32B32Sfloat, 12},
            {2, 0, vk::Format::eR32G32Sfloat, 24},
            {3, 0, vk::Format::eR32G32B32A32Sfloat, 32},
        }};
        const vk::PipelineInputAssemblyStateCreateInfo assembly({}, vk::PrimitiveTopology::eTriangleList);
        const vk::PipelineViewportStateCreateInfo viewport({}, 1, nullptr, 1, nullptr);
        const vk::PipelineRasterizationStateCreateInfo raster(
            {}, VK_FALSE, VK_FALSE, vk::PolygonMode::eFill, vk::CullModeFlagBits::eBack,
            vk::FrontFace::eCounterClockwise, VK_FALSE, 0.0f, 0.0f, 0.0f, 1.0f);
        const vk::PipelineMultisampleStateCreateInfo multisample;
        // Viewport and scissor are dynamic, so the state above gives only their counts and frame()
        // has to set both before it draws.
        const std::array<vk::DynamicState, 2> dynamic{vk::DynamicState::eViewport, vk::DynamicState::eScissor};
        const vk::PipelineDynamicStateCreateInfo dynamicState({}, dynamic);
        const vk::Format colorFormat = vk::Format::eR16G16B16A16Sfloat;

        // Builds the depth pipeline for false and the colour pipeline for true. The depth one has
        // no fragment stage, no colour attachment and reads only the first vertex attribute;
        // rasterisation is shared, so both passes cover the same pixels.
        const auto make = [&](bool color) {
            std::vector<vk::PipelineShaderStageCreateInfo> stages;
            stages.emplace_back(vk::PipelineShaderStageCreateFlags{}, vk::ShaderStageFlagBits::eVertex,
                                color ? meshVertex : depthVertex, "VSMain");
            if (color) {
                stages.emplace_back(vk::PipelineShaderStageCreateFlags{}, vk::ShaderStageFlagBits::eFragment,
                                    meshFragment, "PSMain");
            }
            const vk::PipelineVertexInputStateCreateInfo input(
                {}, binding,
                vk::ArrayProxyNoTemporaries<const vk::VertexInputAttributeDescription>(color ? 4u : 1u,
                                                                                       attributes.data()));
            // The depth pass keeps the greatest, that is the nearest, depth. The colour pass then
            // draws with writes off, and its comparison must admit equality: if 0.8 is stored, the
            // surface at 0.8 is shaded and one at 0.3 behind it is rejected. A strict comparison
            // would reject the visible surface itself. Writes must stay off also because frame()
            // binds depth in a read-only layout.
            const vk::PipelineDepthStencilStateCreateInfo depth({}, VK_TRUE, color ? VK_FALSE : VK_TRUE,
                                                                color ? vk::CompareOp::eGreaterOrEqual
                                                                      : vk::CompareOp::eGreater);
            const vk::PipelineColorBlendAttachmentState blend(
                VK_FALSE, {}, {}, {}, {}, {}, {},
                vk::ColorComponentFlagBits::eR | vk::ColorComponentFlagBits::eG | vk::ColorComponentFlagBits::eB |
                    vk::ColorComponentFlagBits::eA);
            const vk::PipelineColorBlendStateCreateInfo blending({}, VK_FALSE, vk::LogicOp::eCopy, color ? 1u : 0u,
                                                                 &blend);
            const vk::PipelineRenderingCreateInfo rendering(0, color ? 1u : 0u, &colorFormat, vk::Format::eD32Sfloat);
            const vk::GraphicsPipelineCreateInfo info({}, stages, &input, &assembly, nullptr, &viewport, &raster,
                                                      &multisample, &depth, &blending, &dynamicState, pipelineLayout_,
                                                      nullptr, 0, nullptr, -1, &rendering);
            // vulkan.hpp returns the result beside the pipeline here because creation has success
            // codes other than eSuccess; those are turned into an error too.
            auto [result, pipeline] = device_.createGraphicsPipeline(nullptr, info);
            if (result != vk::Result::eSuccess) {
                throw std::runtime_error("the peer's pipeline could not be made");
            }
            return pipeline;
        };
        depthPipeline_ = make(false);
        colorPipeline_ = make(true);
        // A pipeline does not need its shader modules once it has been made.
        for (const vk::ShaderModule shader : {depthVertex, meshVertex, meshFragment}) {
            device_.destroyShaderModule(shader);
        }
    }

    void drawMeshes(std::array<std::uint32_t, 8> push)
    {
        for (const Mesh& mesh : meshes_) {
            commands_.bindVertexBuffers(0, mesh.vertices, vk::DeviceSize{0});
            commands_.bindIndexBuffer(mesh.indices, 0, vk::IndexType::eUint32);
            // The draw starts at instance 0 for each mesh, so the place where the mesh's records
            // begin reaches the shader only through this word.
            push[0] = mesh.firstObject;
            commands_.pushConstants(pipelineLayout_, vk::ShaderStageFlagBits::eAllGraphics, 0, sizeof(push),
                                    push.data());
            commands_.drawIndexed(mesh.indexCount, mesh.objects, 0, 0, 0);
        }
    }

    // Kept beside the raw handle for submission, which goes through the wrapper; the rest uses
    // device_ directly.
    rhi::Device& rhiDevice_;
    vk::Device device_;
    vk::PhysicalDevice physical_;
    float timestampPeriod_ = 1.0f;
    vk::CommandPool pool_;
    vk::CommandBuffer commands_;
    vk::Fence fence_;
    vk::QueryPool queries_;
    // These four lists own the resources. The named buffers, images and views further down are
    // copies of handles held here and are not destroyed a second time.
    std::vector<vk::Buffer> buffers_;
    std::vector<vk::DeviceMemory> memories_;
    std::vector<vk::Image> images_;
    std::vector<vk::ImageView> views_;
    std::vector<Mesh> meshes_;
    std::uint32_t objectsDrawn_ = 0;
    vk::Buffer constantBuffer_, objectBuffer_, jointBuffer_, lightBuffer_, gridBuffer_;
    vk::Image colorImage_, depthImage_;
    vk::ImageView colorView_, depthView_;
    std::vector<std::pair<vk::Image, vk::ImageView>> classImages_;
    std::pair<vk::Image, vk::ImageView> placeholder_;
    std::vector<vk::DescriptorSetLayout> setLayouts_;
    vk::DescriptorPool descriptorPool_;
    vk::DescriptorSet frameSet_, classSet_, passSet_;
    std::array<vk::Sampler, 4> samplers_;
    vk::PipelineLayout pipelineLayout_;
    vk::Pipeline depthPipeline_, colorPipeline_;
};

// ---- The renderer's side -------------------------------------------------------

struct OurTimes {
    double wallMs = 0.0;
    double gpuMs = 0.0;
    double opaqueMs = 0.0;
    double depthMs = 0.0; // the depth pre-pass
    std::map<std::string, double> passes;
};

// Captures one frame, then reads the renderer's statistics before another capture can replace
// them. The clock stops before the result is checked, so wallMs holds the capture and the camera
// set-up alone.
OurTimes ourFrame(render::Renderer& renderer, const Scene& scene, const render::RenderSettings& settings)
{
    const Clock::time_point start = Clock::now();
    const auto image = renderer.capture(scene, benchCamera(), {kWidth, kHeight}, settings);
    OurTimes times;
    times.wallMs = msSince(start);
    if (!image) {
        throw std::runtime_error("capture failed: " + image.error().message);
    }
    for (const render::GpuTiming& timing : renderer.stats().gpuTimings) {
        // A new name starts at 0, and timings that share a name add up in the breakdown.
        times.passes[timing.name] += timing.milliseconds;
        // These two names must match the renderer's pass names. If one were renamed there, its
        // time would stay 0 here and the ratios would come out too small, with no error.
        if (timing.name == "Opaque") {
            times.opaqueMs = timing.milliseconds;
        } else if (timing.name == "DepthPrepass") {
            times.depthMs = timing.milliseconds;
        }
    }
    times.gpuMs = renderer.stats().gpuMs;
    return times;
}

// The pairs of `runs` runs on this process's CPUs; `where` names them in the figures.
std::vector<RatioLine> run(int runs, const std::string& where)
{
    render::RenderContext context(render::RenderContextConfig{});
    if (context.caps().bindlessMode != rhi::BindlessMode::Fallback || !context.caps().timestamps) {
        throw std::runtime_error("the peer needs the fallback bindless mode and timestamps");
    }
    Scene scene("Bench");
    buildScene(scene);
    render::Renderer renderer(context);
    const render::RenderSettings settings;
    // Declared last, so it is destroyed first: the peer and the renderer go before the context
    // that owns their device.
    BarePeer peer(context.device());

    // Untimed: pipelines for the output format, first touch of every buffer.
    ourFrame(renderer, scene, settings);
    peer.frame();
    // Read after one frame of each side, so the counts printed below come from a real frame of
    // this scene.
    const render::SceneDrawStats& drawn = renderer.stats().draw;
    std::printf("%s: frame %ux%u, %u objects, %zu meshes; ours draws %u in view (%s recording), the peer %u\n",
                where.c_str(), kWidth, kHeight, kObjects, kMeshes.size(), drawn.visibleObjects,
                drawn.parallelRecording != 0 ? "parallel" : "serial", peer.objectsDrawn());

    // Our "Opaque" runs right after our own earlier passes; the peer's timed frame
    // follows an untimed one of its own likewise. Right after our whole frame, its
    // binning thread would fault lavapipe's scene memory in again, which on all CPUs
    // made its colour pass up to twice as long.
    const auto warmPeerFrame = [&peer] {
        // The times of this first frame are dropped; it is there to warm up the second.
        peer.frame();
        return peer.frame();
    };
    RatioLine opaque{"Opaque pass / bare Vulkan colour pass, " + where, {}};
    RatioLine depthAndOpaque{"DepthPrepass + Opaque / bare Vulkan depth + colour passes, " + where, {}};
    for (int r = 0; r < runs; ++r) {
        std::vector<double> ours;
        std::vector<double> peers;
        std::vector<double> ourTwoPasses;
        std::vector<double> peerTwoPasses;
        OurTimes last;
        for (int f = 0; f < kFramesPerRun; ++f) {
            BarePeer::Times peerTimes;
            // Run 0 starts with ours, run 1 with the peer, and within a run the order alternates,
            // so neither side gains from a fixed place in the pair.
            if ((r + f) % 2 == 0) {
                last = ourFrame(renderer, scene, settings);
                peerTimes = warmPeerFrame();
            } else {
                peerTimes = warmPeerFrame();
                last = ourFrame(renderer, scene, settings);
            }
            ours.push_back(last.opaqueMs);
            peers.push_back(peerTimes.colorMs);
            // The two passes are added frame by frame before the median is taken, because the
            // median of sums is in general not the sum of the medians.
            ourTwoPasses.push_back(last.depthMs + last.opaqueMs);
            peerTwoPasses.push_back(peerTimes.depthMs + peerTimes.colorMs);
            std::printf("%s run %d frame %d: ours wall %.2f ms, GPU %.2f ms, DepthPrepass %.2f ms, Opaque %.2f ms; "
                        "peer depth %.2f ms, colour %.2f ms\n",
                        where.c_str(), r, f, last.wallMs, last.gpuMs, last.depthMs, last.opaqueMs, peerTimes.depthMs,
                        peerTimes.colorMs);
        }
        // One ratio per run: medians of 6 ms for ours and 5 ms for the peer give 1.2. Taking
        // medians first keeps one slow frame from deciding the run.
        opaque.ratios.push_back(medianOf(ours) / medianOf(peers));
        depthAndOpaque.ratios.push_back(medianOf(ourTwoPasses) / medianOf(peerTwoPasses));
        if (r == runs - 1) {
            std::printf("%s per pass (last frame):", where.c_str());
            for (const auto& [name, ms] : last.passes) {
                std::printf(" %s %.2f", name.c_str(), ms);
            }
            std::printf("\n");
        }
    }
    // main starts the child after this, and the child writes to the same output through a buffer
    // of its own. Without the flush, text still held here could appear after the child's when the
    // output is a file or a pipe.
    std::fflush(stdout);
    return {opaque, depthAndOpaque};
}

// The first two CPUs this process may use, as a mask; the whole set when it has fewer.
cpu_set_t twoCpus()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) {
        throw std::runtime_error("cannot read the CPU affinity");
    }
    cpu_set_t two;
    CPU_ZERO(&two);
    int taken = 0;
    // Goes through the allowed set from the lowest number, so a process allowed on CPUs 3, 5 and 8
    // gets 3 and 5. Fixed numbers such as 0 and 1 might lie outside what the process may use.
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    }
    return two;
}

std::string cpuList(const cpu_set_t& set)
{
    std::string list;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) {
            // The comma goes before each entry but the first, so CPUs 3 and 5 give "3,5".
            list += (list.empty() ? "" : ",") + std::to_string(cpu);
        }
    }
    return list;
}

// Passed as the second argument by runTwoCpuChild and looked for in that place by main.
constexpr const char* kTwoCpusArgument = "--two-cpus";

// This program again with `runs` and the two-CPU argument; its exit status.
int runTwoCpuChild(int runs)
{
    // The argument array needs pointers to writable characters, hence three local strings, which
    // live until the child has been started. Their order, program, runs, flag, is the one main
    // reads.
    std::string program = platform::executablePath().string();
    std::string runsText = std::to_string(runs);
    std::string flag = kTwoCpusArgument;
    std::array<char*, 4> arguments{program.data(), runsText.data(), flag.data(), nullptr};
    pid_t child = 0;
    // The child inherits this process's environment and output streams. posix_spawn reports
    // failure through its return value, not through errno.
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments.data(), environ) != 0) {
        throw std::runtime_error("cannot start " + program);
    }
    int status = 0;
    // A signal can interrupt the wait with EINTR, which says nothing about the child, so the wait
    // is repeated; other errors end the program's run.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error("lost the two-CPU run");
        }
    }
    // A child ended by a signal has no exit status and counts as a failure, 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number, and max raises that and negative values to one
    // run; without an argument there are five.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const bool twoCpus = argc > 2 && std::string_view(argv[2]) == orvane::bench::kTwoCpusArgument;
    const char* title = "ratios (above 1: ours is slower)";
    try {
        if (twoCpus) {
            // Before the device exists: lavapipe sizes its thread pool when it is made,
            // and every thread started from here on keeps to the two CPUs.
            const cpu_set_t two = orvane::bench::twoCpus();
            if (sched_setaffinity(0, sizeof(two), &two) != 0) {
                throw std::runtime_error("cannot keep to two CPUs");
            }
            // The last argument lets this replace a value already set in the environment.
            setenv("LP_NUM_THREADS", "2", 1);
            const std::string where = "CPUs " + orvane::bench::cpuList(two) + ", LP_NUM_THREADS=2";
            orvane::bench::printRatioSummary(stdout, title, orvane::bench::run(runs, where));
            return 0;
        }
        cpu_set_t all;
        CPU_ZERO(&all);
        if (sched_getaffinity(0, sizeof(all), &all) != 0) {
            throw std::runtime_error("cannot read the CPU affinity");
        }
        // By the time this returns, the first renderer, peer and device are destroyed, so they do
        // not compete with the child for its two CPUs. The lines are kept and printed later.
        const std::vector<orvane::bench::RatioLine> lines =
            orvane::bench::run(runs, "all " + std::to_string(CPU_COUNT(&all)) + " CPUs");
        // The child prints its frames and its own summary before this returns, so this process's
        // summary comes after them and closes the output.
        const int child = orvane::bench::runTwoCpuChild(runs);
        orvane::bench::printRatioSummary(stdout, title, lines);
        // The child's status becomes the program's, so a failed two-CPU run is reported even
        // though the figures above were printed.
        return child;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
        return 1;
    }
}
