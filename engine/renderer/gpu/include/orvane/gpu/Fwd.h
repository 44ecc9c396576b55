#pragma once

// Names the rendering layer's main types and handles, so headers can mention them
// without including the layer.

#include <orvane/gpu/RefCountPtr.h>

namespace orvane::gpu {

class IBuffer;
class ICommandList;
class IDevice;
class IEventQuery;
class IHeap;
class ISampler;
class IStagingTexture;
class ITexture;
class ITimerQuery;
struct BufferDesc;
struct TextureDesc;
struct SamplerDesc;
enum class Format : std::uint8_t;
enum class ResourceStates : std::uint32_t;

using BufferHandle = RefCountPtr<IBuffer>;
using CommandListHandle = RefCountPtr<ICommandList>;
using DeviceHandle = RefCountPtr<IDevice>;
using EventQueryHandle = RefCountPtr<IEventQuery>;
using HeapHandle = RefCountPtr<IHeap>;
using SamplerHandle = RefCountPtr<ISampler>;
using StagingTextureHandle = RefCountPtr<IStagingTexture>;
using TextureHandle = RefCountPtr<ITexture>;
using TimerQueryHandle = RefCountPtr<ITimerQuery>;

} // namespace orvane::gpu
