/*
 * Declares incomplete types and aliases RefCountPtr over them, which instantiates nothing. Headers
 * such as Heap.h and Sampler.h repeat their alias, which C++ accepts only while both name the same
 * type.
 */
#pragma once

// Names the rendering layer's main types and handles, so headers can mention them
// without including the layer.

#include <orvane/gpu/RefCountPtr.h>

namespace orvane::gpu {

// Enough for pointers, references and handle declarations; code that copies or destroys a non-null
// handle calls addRef or release, so it needs the full class.
class IBindingLayout;
class IBindingSet;
class IBuffer;
class ICommandList;
class IDescriptorTable;
class IDevice;
class IEventQuery;
class IFramebuffer;
class IGraphicsPipeline;
class IHeap;
class IInputLayout;
class ISampler;
class IShader;
class IStagingTexture;
class ITexture;
class ITimerQuery;
struct BufferDesc;
struct GraphicsPipelineDesc;
struct GraphicsState;
struct TextureDesc;
struct SamplerDesc;
// An enum can be declared ahead only with its underlying type, which must match the definition:
// Format.h also says std::uint8_t. The integer names arrive through RefCountPtr.h.
enum class Format : std::uint8_t;
enum class ResourceStates : std::uint32_t;
enum class ShaderType : std::uint8_t;

using BindingLayoutHandle = RefCountPtr<IBindingLayout>;
using BindingSetHandle = RefCountPtr<IBindingSet>;
using BufferHandle = RefCountPtr<IBuffer>;
using CommandListHandle = RefCountPtr<ICommandList>;
using DescriptorTableHandle = RefCountPtr<IDescriptorTable>;
using DeviceRef = RefCountPtr<IDevice>; // not rhi::DeviceHandle: see Device.h
using EventQueryHandle = RefCountPtr<IEventQuery>;
using FramebufferHandle = RefCountPtr<IFramebuffer>;
using GraphicsPipelineHandle = RefCountPtr<IGraphicsPipeline>;
using HeapHandle = RefCountPtr<IHeap>;
using InputLayoutHandle = RefCountPtr<IInputLayout>;
using SamplerHandle = RefCountPtr<ISampler>;
using ShaderHandle = RefCountPtr<IShader>;
using StagingTextureHandle = RefCountPtr<IStagingTexture>;
using TextureHandle = RefCountPtr<ITexture>;
using TimerQueryHandle = RefCountPtr<ITimerQuery>;

} // namespace orvane::gpu
